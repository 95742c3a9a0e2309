// Composition of one frame: sky, ripples, background, water-pass frogs, water band, pads,
// pad-pass frogs, flies, particles, HUD or menu, pointer, side bars.
//
// The frame sits below the pond, the game and the menus, so it reaches them through these
// hooks, which the game's start-up fills; an empty hook draws nothing (or reads as false).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "graphics/color.h"

struct TSkyView {
    TColor4 Zenith{0, 0, 0, 1};
    TColor4 Horizon{0, 0, 0, 1};
    TColor4 Tint{1, 1, 1, 1};
    int Background = 7; // texture slot of the pond background
};

struct THudLine {
    std::string Text;
    TColor4 Color;
};

struct THudView {
    std::vector<int> Scores;      // LevelScore per frog
    std::vector<TColor4> Colors;  // the frogs' colours
    std::vector<THudLine> Messages;
    int MessageTimer = 0;
    int Goal = 0;
    int FliesLeft = 0;
};

struct TFrameHooks {
    std::function<bool()> GameRunning;   // Gra exists and Gra.Running
    std::function<bool()> MenuExists;    // Winieta exists
    std::function<TSkyView()> Sky;
    std::function<THudView()> Hud;
    std::function<void()> DrawRipples;
    std::function<bool()> AnyRipples;    // DrawRipples would draw something; empty: assume so
    std::function<void(int pass)> DrawFrogs; // pass 0: water pass, 1: pad pass
    std::function<void()> DrawPads;
    std::function<void()> DrawFlies;
    std::function<void()> DrawParticles;
    std::function<void()> DrawMenu;      // Winieta.Draw
    std::function<std::string()> Notice; // lines (split by '\n') over the pond and menus (network play), or ""
};

extern TFrameHooks FrameHooks;

// Pointer position on the virtual screen (kept by the process tick).
extern double PointerX, PointerY;

// Clears, draws the scene for a client of w x h pixels, and leaves the buffer swap to the
// caller's window.
void RenderFrame(int clientWidth, int clientHeight);
void DrawScene();

// The layers of DrawScene, in the order it calls them (exposed for tests).
void BeginFrame();
void DrawSky();
void DrawBackground();
void DrawWaterBand();
void DrawHUD();
void DrawPointer();
void DrawSideBars();

// How a kept layer reaches its texture: chosen from the renderer's name (read back through the
// CPU on a software renderer, copied inside GL elsewhere), or forced either way for tests.
enum class TKeptCopy { ByRenderer, ReadBack, InsideGL };
void ForceKeptCopy(TKeptCopy how);
// For tests: a largest texture below the driver's own (0: the driver's), and a driver that
// wants textures of powers of two; a frame that does not fit keeps nothing.
void LimitKeptTextures(int largest, bool powersOfTwoOnly);
// What keeping the layers has cost so far: frames (or rows of one) read back through the CPU,
// loaded into a texture, and copied inside GL.
struct TFrameTransfers {
    unsigned long ReadBacks = 0, Uploads = 0, Copies = 0;
};
TFrameTransfers FrameTransfers();

// Fixed GL defaults for a new context (clear colour black, depth test LEQUAL, smooth shading),
// then SetProjection(w, h).
void InitGL(int clientWidth, int clientHeight);
// The GL state no later code changes: blend function, line width, modulate, normalize and
// colour material.
void SetFixedGLState();
