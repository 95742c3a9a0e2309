#include "platform/window.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/display.h"
#ifdef QB_GL_LAYER
#include "platform/gl_layer.h"
#endif

namespace {
bool quitPosted = false;
bool refuseAtShow = false;
// The window that changed the display mode, while it keeps it changed.
SDL_Window* modeChanger = nullptr;

// At exit: the desktop's display mode back, the cursor shown. SDL itself stays loaded, so the
// GL driver's own allocations remain attributable to it in leak reports.
void RestoreDesktopMode()
{
    if (modeChanger) {
        SDL_SetWindowFullscreen(modeChanger, 0);
        modeChanger = nullptr;
    }
    SDL_ShowCursor(SDL_ENABLE);
}

SDL_Window* Win(void* w) { return static_cast<SDL_Window*>(w); }

// Colour depth of an SDL pixel format as a display-settings dialog would name it: 24-bit
// formats padded to 32 bits count as 32.
int DepthOf(Uint32 format)
{
    const int bits = SDL_BITSPERPIXEL(format);
    return bits == 24 && SDL_BYTESPERPIXEL(format) == 4 ? 32 : bits;
}
} // namespace

bool InitVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // SDL prefers DirectColor visuals (for gamma ramps, which the game never sets); without a
    // window manager to install their colormap such a window shows black. TrueColor it is.
#ifdef _WIN32
    // Every window shows the program's own icon (resource 1), in the sizes Windows asks for.
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON, "1");
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON_SMALL, "1");
#else
    setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0);
#endif
    // A plain window surface for the splash: SDL would otherwise back it with a GL context of
    // its own, which takes over as the current one while the textures load.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return false;
    // The desktop display mode comes back at exit, also on exits from deep inside start-up.
    std::atexit(RestoreDesktopMode);
    return true;
}

TGLWindow::~TGLWindow()
{
    if (modeChanger == window_)
        RestoreDesktopMode();
    if (context_)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_)
        SDL_DestroyWindow(Win(window_));
}

bool TGLWindow::Create(const std::string& caption, int clientWidth, int clientHeight)
{
    if (!InitVideo()) {
        formatResult_ = TPixelFormatResult::NoFormat;
        return false;
    }
    SDL_GL_ResetAttributes();
#ifdef QB_GL_LAYER
    // The drawing code's fixed-function calls go through our layer over OpenGL ES 2.0 (WebGL 1).
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A closest-match pixel format gives the deepest depth buffer the driver has.
    for (int depth : {32, 24}) {
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
        window_ = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth,
                                   clientHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                                       SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_)
            break;
    }
    formatResult_ = window_ ? TPixelFormatResult::Ok : TPixelFormatResult::NoFormat;
    // Below this the picture has no room, and the virtual screen's width stays within sane
    // bounds whatever shape the window takes.
    if (window_)
        SDL_SetWindowMinimumSize(Win(window_), MinClientWidth, MinClientHeight);
    SetProgramIcon(window_);
    return window_ != nullptr;
}

void TGLWindow::SetCaption(const std::string& caption)
{
    if (window_)
        SDL_SetWindowTitle(Win(window_), caption.c_str());
}

void TGLWindow::SetClientSize(int w, int h)
{
    if (!window_)
        return;
    SDL_SetWindowSize(Win(window_), w, h);
    SDL_SetWindowPosition(Win(window_), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool TGLWindow::EnterFullscreen(int w, int h, int bpp, int hz)
{
    if (!window_)
        return false;
    int display = SDL_GetWindowDisplayIndex(Win(window_));
    if (display < 0)
        display = 0;
    // Only a mode the display lists counts as supported; SDL alone would pick a near one.
    const int count = SDL_GetNumDisplayModes(display);
    SDL_DisplayMode chosen{};
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        const bool sizeFits = mode.w == w && mode.h == h;
        const bool depthFits = DepthOf(mode.format) == bpp;
        // A display that does not know its refresh rate (0) accepts any.
        const bool rateFits = mode.refresh_rate == 0 || mode.refresh_rate == hz;
        if (sizeFits && depthFits && rateFits) {
            chosen = mode;
            found = true;
        }
    }
    if (!found)
        return false;
    if (SDL_SetWindowDisplayMode(Win(window_), &chosen) != 0)
        return false;
    // Leaving with Alt+Enter gives the window back the size it had.
    ClientSize(windowedW_, windowedH_);
    SDL_SetWindowSize(Win(window_), w, h);
    // Without a window manager nothing else moves the window over the whole screen.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) == 0)
        SDL_SetWindowPosition(Win(window_), bounds.x, bounds.y);
    if (SDL_SetWindowFullscreen(Win(window_), SDL_WINDOW_FULLSCREEN) != 0)
        return false;
    modeChanger = Win(window_);
    fullWidth_ = w;
    fullHeight_ = h;
    SDL_SetWindowAlwaysOnTop(Win(window_), SDL_TRUE);
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void TGLWindow::LeaveFullscreen()
{
    if (window_) {
        SDL_SetWindowFullscreen(Win(window_), 0);
        SDL_SetWindowAlwaysOnTop(Win(window_), SDL_FALSE);
        if (modeChanger == window_)
            modeChanger = nullptr;
        fullWidth_ = fullHeight_ = 0;
    }
    SDL_ShowCursor(SDL_ENABLE);
}

bool TGLWindow::FullscreenHeld() const
{
    if (!window_ || fullWidth_ <= 0 || (SDL_GetWindowFlags(Win(window_)) & SDL_WINDOW_FULLSCREEN) == 0)
        return false;
    const int display = SDL_GetWindowDisplayIndex(Win(window_));
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(Win(window_), &w, &h);
    return mode.w == fullWidth_ && mode.h == fullHeight_ && w == fullWidth_ && h == fullHeight_;
}

void RefuseFullscreenAtShow(bool refuse) { refuseAtShow = refuse; }

bool TGLWindow::ToggleFullscreen()
{
    if (!window_)
        return false;
    SDL_Window* win = Win(window_);
    if ((SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN) != 0) {
        LeaveFullscreen();
        SetClientSize(windowedW_, windowedH_);
        return false;
    }
    ClientSize(windowedW_, windowedH_);
    int display = SDL_GetWindowDisplayIndex(win);
    if (display < 0)
        display = 0;
    // Without a window manager nothing else moves the window over the whole screen.
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) == 0) {
        SDL_SetWindowPosition(win, bounds.x, bounds.y);
        SDL_SetWindowSize(win, bounds.w, bounds.h);
    }
    if (SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        SetClientSize(windowedW_, windowedH_);
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void TGLWindow::ShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

TPixelFormatResult TGLWindow::CreateContext()
{
    if (!window_)
        return formatResult_ == TPixelFormatResult::Ok ? TPixelFormatResult::NoFormat : formatResult_;
    SDL_GLContext ctx = SDL_GL_CreateContext(Win(window_));
    if (!ctx)
        return TPixelFormatResult::NoContext;
    context_ = ctx;
    if (SDL_GL_MakeCurrent(Win(window_), ctx) != 0)
        return TPixelFormatResult::ActivateFailed;
#ifdef QB_GL_LAYER
    qbgl::ContextCreated();
#endif
    return TPixelFormatResult::Ok;
}

bool TGLWindow::MakeCurrent()
{
    return window_ && context_ && SDL_GL_MakeCurrent(Win(window_), static_cast<SDL_GLContext>(context_)) == 0;
}

void TGLWindow::Swap()
{
    if (window_ && context_)
        SDL_GL_SwapWindow(Win(window_));
}

void TGLWindow::Show()
{
    if (!window_)
        return;
    // SDL changes the display mode of a full-screen window only as it shows it.
    if (refuseAtShow && (SDL_GetWindowFlags(Win(window_)) & SDL_WINDOW_FULLSCREEN) != 0) {
        refuseAtShow = false;
        SDL_SetWindowFullscreen(Win(window_), 0);
    }
    SDL_ShowWindow(Win(window_));
}

void TGLWindow::Raise()
{
    if (window_)
        SDL_RaiseWindow(Win(window_));
}

void TGLWindow::ClientSize(int& w, int& h) const
{
    w = h = 0;
    if (window_)
        SDL_GetWindowSize(Win(window_), &w, &h);
}

void TGLWindow::DrawableSize(int& w, int& h) const
{
    w = h = 0;
    if (window_)
        SDL_GL_GetDrawableSize(Win(window_), &w, &h);
}

void TGLWindow::OuterSize(int& w, int& h) const
{
    ClientSize(w, h);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (window_ && SDL_GetWindowBordersSize(Win(window_), &top, &left, &bottom, &right) == 0) {
        w += left + right;
        h += top + bottom;
    }
}

int TGLWindow::RefreshRate() const
{
    SDL_DisplayMode mode{};
    const int display = window_ ? SDL_GetWindowDisplayIndex(Win(window_)) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

bool TGLWindow::EnableVSync() { return context_ && SDL_GL_SetSwapInterval(1) == 0; }

void PostQuitMessage() { quitPosted = true; }

bool QuitPosted() { return quitPosted; }

namespace {
void HandleEvent(const SDL_Event& e, const TMessageLoopEvents* events, Uint32 mainWindowId)
{
    auto close = [&] {
        if (events && events->Close)
            events->Close();
        else
            PostQuitMessage();
    };
    if (e.type == SDL_QUIT) {
        close();
        return;
    }
    if (e.type == SDL_KEYDOWN && events && e.key.windowID == mainWindowId && !e.key.repeat &&
        (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
        (e.key.keysym.mod & KMOD_ALT) != 0) {
        if (events->ToggleFullscreen)
            events->ToggleFullscreen();
        return;
    }
    // Events of other windows (the splash, closed before the loop) are stale here.
    if (e.type != SDL_WINDOWEVENT || !events || e.window.windowID != mainWindowId)
        return;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        close();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (events->Resize)
            events->Resize(e.window.data1, e.window.data2);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (events->Activate)
            events->Activate();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (events->Deactivate)
            events->Deactivate();
        break;
    default:
        break;
    }
}
} // namespace

void PumpMessages()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Before the loop runs only a quit request matters; it is kept for the loop.
        if (e.type == SDL_QUIT) {
            SDL_PushEvent(&e);
            break;
        }
    }
}

void RunMessageLoop(TGLWindow& window, TPowerTimer& timer, const TMessageLoopEvents& events)
{
    if (quitPosted)
        return;
    window.MakeCurrent();
    window.Show();
    if (events.Shown) {
        events.Shown();
        if (quitPosted)
            return;
        window.MakeCurrent();
    }
    window.EnableVSync();
    const int refresh = window.RefreshRate();
    const Uint32 mainWindowId = window.Handle() ? SDL_GetWindowID(Win(window.Handle())) : 0;
    while (!quitPosted) {
        SDL_Event e;
        while (!quitPosted && SDL_PollEvent(&e))
            HandleEvent(e, &events, mainWindowId);
        if (quitPosted)
            break;
        timer.Pass();
        SleepSeconds(timer.WaitSeconds(refresh));
    }
}
