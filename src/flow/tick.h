// One world tick as a function of the pond's state and the players' actions, and what it asks
// of the world outside: sounds, the rain loop, the level reached for the settings store and the
// result tables go to the tick's effects, which the caller handles. A tick played again after
// a rollback thus plays no sound twice and prints no table twice: the caller decides.
#pragma once

#include <cstdint>
#include <vector>

struct TTxtLinia;

class TTickEffects {
public:
    virtual ~TTickEffects() = default;
    // A sound effect, as PlaySample takes it (the rain loop too).
    virtual void Sound(int id, bool positioned, int frequency, double x, double y, double z) = 0;
    // A looped sound stops (the rain at a level's start).
    virtual void StopSound(int id) = 0;
    // A level began: the settings store keeps it as the level the next game starts from.
    virtual void LevelStarted(int level) = 0;
    // A level ended with this result table.
    virtual void ResultTable(const std::vector<TTxtLinia>& lines) = 0;
};

// The effects of the ticks from now on; null restores the direct handling: sounds start at
// once, the store is written and the table goes to GameHooks.ResultTable.
void SetTickEffects(TTickEffects* effects);
TTickEffects& TickEffects();

// One world tick: the game's step, the pads, flies, frogs, particles and ripples. The human
// frogs are steered by `actions` (bit a for action a, as ActionDown numbers them), never by
// the keys themselves; nothing else outside the pond is read.
void StepWorld(uint16_t actions);
