#include "flow/sky.h"

TNiebo* Niebo = nullptr;

TNiebo::TNiebo()
{
    SetupSeason();
}

void TNiebo::SetupSeason() {}
void TNiebo::LoadClearSky() {}
void TNiebo::LoadOvercastSky() {}
void TNiebo::UpdateColors() {}
void TNiebo::Tick() {}
void TNiebo::ResetTime() { Time = 0; }
void TNiebo::SetMidday() { Time = (14 * PhaseLength - 1) / 2; }
bool TNiebo::IsNight() const { return Time >= 14 * PhaseLength - 1; }
void TNiebo::BuildAmbience() { Ambience.clear(); }
void TNiebo::PlayAmbience() {}
