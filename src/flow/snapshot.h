// The whole state a world tick reads or writes, saved as plain values and put back: the frogs
// (their references to flies kept as places in the fly list), flies, pads, particles, ripples,
// the sky, the game and the random generator. Saving and restoring copy values into storage
// that is kept from one save to the next; no constructor that draws random numbers runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "flow/game.h"
#include "flow/particles.h"
#include "flow/ripples.h"
#include "flow/sky.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/pads.h"
#include "world/random_engine.h"

struct TWorldSnapshot {
    std::vector<TZaba> Frogs;
    // Per frog its target, then each tongue point's fly: a place in Flies, or -1 for none.
    std::vector<int32_t> FlyRefs;
    std::vector<TMucha> Flies;
    std::vector<TLisc> Pads;
    std::vector<TParticle> Particles;
    std::vector<TRipple> Ripples;
    TNiebo Sky;
    TGra Game;
    TRandomEngine Generator;
    bool HasSky = false, HasGame = false;

    // The bytes the saved state takes (its objects and texts, not the spare room kept).
    size_t Bytes() const;
};

// Saves the current pond into `snapshot`, reusing its storage.
void SaveWorld(TWorldSnapshot& snapshot);
// Puts the pond back as it was saved. Niebo and Gra must exist when the snapshot had them
// (they are assigned, never made again).
void LoadWorld(const TWorldSnapshot& snapshot);
