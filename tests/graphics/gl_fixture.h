// A real window with a GL context for the drawing tests (Xvfb, or SDL's offscreen driver
// when there is no X server).
#pragma once

#include <GL/gl.h>

#include <array>
#include <memory>

#include "graphics/screen.h"
#include "platform/window.h"

class TGLFixtureWindow {
public:
    bool Open(int w, int h)
    {
        window_ = std::make_unique<TGLWindow>();
        if (!window_->Create("test", w, h) || window_->CreateContext() != TPixelFormatResult::Ok)
            return false;
        window_->Show();
        SetGLAvailable(true);
        w_ = w;
        h_ = h;
        return true;
    }
    ~TGLFixtureWindow() { SetGLAvailable(false); }

    // The back buffer's pixel at (x, y), y counted from the bottom.
    std::array<int, 3> Pixel(int x, int y) const
    {
        unsigned char px[4] = {};
        glReadBuffer(GL_BACK);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return {px[0], px[1], px[2]};
    }
    TGLWindow& Window() { return *window_; }

private:
    std::unique_ptr<TGLWindow> window_;
    int w_ = 0, h_ = 0;
};
