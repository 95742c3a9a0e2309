// Frames drawn between ticks. The world ticks 60 times a second; a display shows frames at its
// own rate (75, 120, 144 Hz ...), most of them between two ticks. Such a frame shows the pond
// `fraction` of a tick past the state before the last world tick, blended from two pictures:
// the one kept just before that tick played (replayed ticks of a rollback too, so that after a
// correction the kept state is the corrected one) and the pond as it stands now.
//
// Blended: positions, the legs, the tongue's points and its length, angles (the short way
// round), the wings' beat, the particles' streaks, the ripples' size and fading, the sky's
// colours. Taken whole from the newer state: whatever appears or vanishes on the tick (a fly
// eaten, a splash, a new level), the HUD and everything else that counts rather than moves. At
// a fraction of 0 the frame is the kept state exactly, and a blend at 0 or 1 gives one state's
// values bit for bit, so a display at the tick rate shows the very pictures of the ticks.
//
// Keeping and blending read the world and change nothing in it; no tick reads a picture.
#pragma once

#include <cstdint>
#include <vector>

#include "flow/particles.h"
#include "flow/ripples.h"
#include "graphics/frame.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/pads.h"

class TGra;
class TNiebo;

// What a frame draws of the pond and the game, as values.
struct TPondPicture {
    std::vector<TZaba> Frogs;
    std::vector<uint8_t> FrogInWater; // per frog: drawn in the water pass
    std::vector<TLisc> Pads;
    std::vector<TMucha> Flies;
    std::vector<TParticle> Particles;
    std::vector<TRipple> Ripples;
    TSkyView Sky;
    THudView Hud;

    // Draws the lists as the frame's hooks do for the pond as it stands.
    void DrawFrogs(int pass) const;
    void DrawPads() const;
    void DrawFlies() const;
    void DrawParticles() const;
    void DrawRipples() const;
};

// The sky's colours and background as the frame reads them (defaults without a sky).
TSkyView SkyViewOf(const TNiebo* sky);
// The scores, messages and counter of the HUD (empty without a game).
void FillHudView(const TGra* game, THudView& hud);

// The loop's side. A process tick begins: the world ticks played until PictureTickEnds keep
// the state before them.
void PictureTickBegins();
// A process tick that played no world tick (a menu, a paused or waiting game) leaves nothing
// to blend: frames show the pond as it stands until the next world tick.
void PictureTickEnds();

// StepWorld's side: the world is about to tick. Nothing happens outside the loop's process
// ticks (a replay verified, a tick played by a test or a benchmark).
void KeepPictureBeforeTick();

// The frame's side: what the frame draws of the pond `fraction` of a tick past the state before
// the last world tick (the loop's fraction owed, 0 <= fraction < 1; 1 gives the pond as it
// stands, through the blend); null when it draws the pond as it stands: no world tick since the
// last process tick began, no game, or a new game or level since. The picture stays valid until
// the next call or world tick.
const TPondPicture* ChoosePicture(double fraction);
// Frames draw the pond as it stands until the next world tick.
void ForgetPicture();
