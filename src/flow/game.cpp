#include "flow/game.h"

TGra* Gra = nullptr;

const TColor4 FrogColors[14] = {
    {0.0f, 0.5f, 0.0f, 1}, {0.1f, 0.9f, 0.0f, 1}, {1.0f, 0.1f, 0.7f, 1}, {0.7f, 0.1f, 1.0f, 1},
    {0.9f, 0.5f, 0.6f, 1}, {1.0f, 1.0f, 0.0f, 1}, {0.6f, 0.4f, 0.0f, 1}, {0.9f, 0.5f, 0.0f, 1},
    {0.5f, 0.3f, 0.0f, 1}, {0.1f, 0.5f, 1.0f, 1}, {0.0f, 0.1f, 0.5f, 1}, {0.9f, 0.9f, 0.9f, 1},
    {0.3f, 0.3f, 0.3f, 1}, {0.02f, 0.02f, 0.02f, 1},
};

int DefaultFrogColor(int n) { return n >= 1 && n <= 6 ? n - 1 : 0; }
int DefaultFrogControl(int n) { return n >= 2 && n <= 6 ? 2 : 0; }

void ClearWorld() {}

void TGra::NewGame(int frogCount) { FrogCount = frogCount; }
void TGra::StartNextLevel() {}
void TGra::FinishLevel() {}
void TGra::Step() {}
void TGra::SpawnSnow() {}
void TGra::SpawnRain() {}
void TGra::ShowMessages(const std::vector<TTxtLinia>& lines)
{
    Messages = lines;
    MessageTimer = 300;
}
TTxtLinia TGra::MakeLine(const std::string& text, float r, float g, float b, float a)
{
    return TTxtLinia{text, TColor4{r, g, b, a}};
}
