// The main window with its OpenGL context, the display mode and the message loop: one SDL
// window, its pixel format and its rendering context.
//
// The window is created hidden and centred, and becomes visible when the message loop starts.
// The player may resize or maximise it (the size is not kept), and on a high-density screen it
// draws at the screen's full resolution: the drawable may be larger than the client size. Its pixel format is RGBA,
// double-buffered, with the deepest depth buffer offered (32 bits asked, 24 accepted), on a
// compatibility-profile context so that immediate mode works.
#pragma once

#include <functional>
#include <string>

#include "platform/timer.h"

// Starts SDL's video; the desktop display mode is put back when the program ends.
bool InitVideo();

enum class TPixelFormatResult {
    Ok,
    NoFormat,       // no pixel format fits
    SetFormatFailed,
    NoContext,      // the rendering context cannot be created
    ActivateFailed, // it cannot be made current
};

// The smallest client the window can be given.
constexpr int MinClientWidth = 320, MinClientHeight = 240;

class TGLWindow {
public:
    TGLWindow() = default;
    ~TGLWindow();
    TGLWindow(const TGLWindow&) = delete;
    TGLWindow& operator=(const TGLWindow&) = delete;

    // Creates the hidden window with its pixel format; false when no format fits (the window
    // then does not exist and FormatResult() says why).
    bool Create(const std::string& caption, int clientWidth, int clientHeight);
    TPixelFormatResult FormatResult() const { return formatResult_; }

    void SetCaption(const std::string& caption);
    void SetClientSize(int w, int h);
    // A real full-screen display-mode change to w x h (bpp and hz as close as the display
    // offers): false when the display has no such mode or the change fails.
    bool EnterFullscreen(int w, int h, int bpp, int hz);
    // Back to a normal bordered window with the cursor shown.
    void LeaveFullscreen();
    // After Show: the full-screen mode asked of EnterFullscreen is the one in force, with the
    // window covering it. A display may turn the mode down only when the window appears.
    bool FullscreenHeld() const;
    // Alt+Enter: full screen at the desktop's own resolution (no mode change), or back to the
    // window as it was. Returns whether the window is full screen now.
    bool ToggleFullscreen();
    void ShowCursor(bool show);

    // Creates the rendering context and makes it current.
    TPixelFormatResult CreateContext();
    // Makes the context current again (closing another SDL window, such as the splash, can
    // leave buffer swaps going nowhere until it is).
    bool MakeCurrent();
    void Swap();
    void Show();
    void Raise();

    void ClientSize(int& w, int& h) const;
    // The size in pixels that GL draws: the client size times the screen's density.
    void DrawableSize(int& w, int& h) const;
    void OuterSize(int& w, int& h) const;
    // Refresh rate of the window's display, 0 when unknown.
    int RefreshRate() const;
    // Asks the driver to pace buffer swaps by the display; false when it cannot.
    bool EnableVSync();

    void* Handle() const { return window_; } // SDL_Window*
    bool HasContext() const { return context_ != nullptr; }

private:
    void* window_ = nullptr;
    int fullWidth_ = 0, fullHeight_ = 0; // the mode asked of EnterFullscreen
    void* context_ = nullptr;
    TPixelFormatResult formatResult_ = TPixelFormatResult::Ok;
    int windowedW_ = 800, windowedH_ = 600; // the window's client size before going full screen
};

// Tests: the display turns down the full-screen mode of the next window shown, as a driver
// that refuses the change only when it has to make it would; the window appears without it.
void RefuseFullscreenAtShow(bool refuse);

// The application's message loop, with the timer driven from its idle processing.
struct TMessageLoopEvents {
    std::function<void()> Shown;                  // once, when the window has just appeared
    std::function<void()> Close;                  // the user asked to close the window
    std::function<void(int w, int h)> Resize;     // client size changed
    std::function<void()> Activate;
    std::function<void()> Deactivate;
    std::function<void()> ToggleFullscreen;       // Alt+Enter
};

// Asks the message loop to end (as a posted quit message does); it ends at its next check,
// or at once when it has not yet started.
void PostQuitMessage();
bool QuitPosted();
// Runs until PostQuitMessage: shows the window (then Shown runs), handles the window's events,
// runs a timer pass, waits. Returns at once, without a pass, when the quit message was posted
// before the loop started or by Shown.
void RunMessageLoop(TGLWindow& window, TPowerTimer& timer, const TMessageLoopEvents& events);
// Handles pending window events only (the splash repaints between long start-up steps).
void PumpMessages();
