/*
 * Advances the pond by one tick and routes what the tick asks of the outside to the current
 * TTickEffects. That receiver is a shared pointer, which starts at an object that acts at once and
 * can be swapped through SetTickEffects.
 */
#include "flow/tick.h"

#include "audio/sounds.h"
#include "config/config.h"
#include "flow/game.h"
#include "flow/particles.h"
#include "flow/picture.h"
#include "flow/ripples.h"
#include "world/control.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/pads.h"

namespace {

class TDirectEffects final : public TTickEffects {
public:
    void Sound(int id, bool positioned, int frequency, double x, double y, double z) override
    {
        PlaySample(id, positioned, frequency, x, y, z);
    }
    void StopSound(int id) override { StopSample(id); }
    void LevelStarted(int level) override
    {
        if (Config)
            Config->SetInteger("Game", "StartingLevel", level);
    }
    void ResultTable(const std::vector<TTxtLinia>& lines) override
    {
        if (GameHooks.ResultTable)
            GameHooks.ResultTable(lines);
    }
};

TDirectEffects directEffects;
TTickEffects* currentEffects = &directEffects;

} // namespace

// The pointer is kept without ownership, so the object must outlive its use here. Null falls back
// to directEffects, so TickEffects can always dereference.
void SetTickEffects(TTickEffects* effects) { currentEffects = effects ? effects : &directEffects; }

TTickEffects& TickEffects() { return *currentEffects; }

void StepWorld(uint16_t actions)
{
    // The frames drawn before the next tick blend from this state; keeping it only reads.
    KeepPictureBeforeTick();
    // The caller's steering is saved here and put back at the end, so the tick's actions don't
    // outlast it.
    const uint16_t previous = SteeringActions();
    const bool steered = SteeredFromRecording();
    SteerFromRecording(true, actions);
    Gra->Step();
    UpdatePads();
    UpdateFlies();
    UpdateFrogs();
    UpdateParticles();
    UpdateRipples();
    SteerFromRecording(steered, previous);
}
