// What the shell tests share: a button tapped as a player taps it, and a real window drawing
// the game (the headless shell with the frame's hooks, GL state and pictures) for the tests
// that look at pixels.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flow/game.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "graphics/textures.h"
#include "menus/menus.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "shell/shell.h"
#include "world/helpers.h"

// Held for three ticks, then let go for three, `times` over: `hold(true)` presses,
// `hold(false)` lets go, `tick(n)` runs n process ticks.
template <class Hold, class Tick>
void TapButton(Hold hold, Tick tick, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        hold(true);
        tick(3);
        hold(false);
        tick(3);
    }
}

// A key of the scan-code keyboard, tapped.
template <class Tick>
void TapKey(int key, Tick tick, int times = 1)
{
    TapButton([key](bool down) { Inp.SetInjectedKey(key, down); }, tick, times);
}

// A w x h window with a GL context and the game started headless in it, drawing as the game
// does, with the injected keyboard. The settings store (Config) must exist first.
class TDrawnGame {
public:
    // Use with ASSERT_NO_FATAL_FAILURE; `messages` (the test's message handler's) tells why
    // the pictures did not load.
    void Open(const char* caption, int w, int h, uint32_t seed, const std::vector<std::string>& messages)
    {
        window_ = std::make_unique<TGLWindow>();
        ASSERT_TRUE(window_->Create(caption, w, h));
        ASSERT_EQ(window_->CreateContext(), TPixelFormatResult::Ok);
        window_->Show();
        SetGLAvailable(true);
        ASSERT_TRUE(StartUpHeadless(false));
        SeedRandom(seed);
        InstallFrameHooks();
        InitGL(w, h);
        SetFixedGLState();
        ASSERT_TRUE(LoadTextures()) << (messages.empty() ? "" : messages[0]);
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
    }

    // Ends the game and frees the pictures before the context goes: the GL driver otherwise
    // leaks its copies at exit.
    void Close()
    {
        Inp.ReleaseAllInjected();
        Inp.UseInjectedState(false);
        FrameHooks = TFrameHooks{};
        delete Gra;
        Gra = nullptr;
        ClearWorld();
        delete Winieta;
        Winieta = nullptr;
        if (window_) {
            glDeleteTextures(TextureSlotCount, TextureNames);
            SetGLAvailable(false);
            window_.reset();
        }
    }

    TGLWindow& Window() { return *window_; }

private:
    std::unique_ptr<TGLWindow> window_;
};
