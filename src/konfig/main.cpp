// Konfig's entry: the window, its OpenGL context for ImGui, and the message loop. The loop
// sleeps in SDL_WaitEvent while nothing happens; only the capture dialog's 60-per-second
// keyboard poll keeps it awake.
#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "konfig/konfig.h"
#include "konfig/konfig_ui.h"
#include "platform/cmdline.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/startoptions.h"

namespace {

constexpr double CaptureTickMs = 1000.0 / 60.0;
// ImGui settles hover and popup state over a frame or two after each event.
constexpr int FramesAfterEvent = 3;

const char* const Caption = "Quonbrel Vesk - configuration";

void Fail(const char* what)
{
    std::fprintf(stderr, "Konfig: %s: %s\n", what, SDL_GetError());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, Caption, what, nullptr);
}

// The keys that work the main window, by SDL's key codes; false for the others.
bool NavKeyOf(SDL_Keycode code, TNavKey& key)
{
    switch (code) {
    case SDLK_TAB: key = TNavKey::Tab; return true;
    case SDLK_UP: key = TNavKey::Up; return true;
    case SDLK_DOWN: key = TNavKey::Down; return true;
    case SDLK_LEFT: key = TNavKey::Left; return true;
    case SDLK_RIGHT: key = TNavKey::Right; return true;
    case SDLK_PAGEUP: key = TNavKey::PageUp; return true;
    case SDLK_PAGEDOWN: key = TNavKey::PageDown; return true;
    case SDLK_HOME: key = TNavKey::Home; return true;
    case SDLK_END: key = TNavKey::End; return true;
    case SDLK_SPACE: key = TNavKey::Space; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = TNavKey::Enter; return true;
    case SDLK_ESCAPE: key = TNavKey::Escape; return true;
    default: return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    UseStartingConsole();
    TStartOptions options;
    {
        TCommandLine line;
        std::ostringstream errors;
        if (const auto code = ParseCommandLine("Konfig", "Konfig: the settings of Quonbrel Vesk.", {ConfigOption()},
                                               argc, argv, line, std::cout, errors)) {
            if (!errors.str().empty())
                ReportError(Caption, errors.str());
            return *code;
        }
        std::string error;
        if (!ReadStartOptions(line, StartFolder(), options, error)) {
            ReportError(Caption, "Konfig: " + error + "\n");
            return 2;
        }
    }
    // Without a display there is nothing to show: say so before touching the settings file.
    std::string why;
    if (!OpenDisplay(why)) {
        ReportError(Caption, "Konfig: cannot open a display: " + why + "\n");
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Quonbrel Vesk - konfiguracja", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, KonfigClientWidth, KonfigClientHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        Fail("Cannot open the window");
        SDL_Quit();
        return 1;
    }
    SetProgramIcon(window, "ikona_konfig.bmp");
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (gl == nullptr) {
        Fail("Cannot create the OpenGL context");
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_GL_MakeCurrent(window, gl);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL2_Init();
    const TKonfigFonts fonts = LoadKonfigFonts();
    ApplyKonfigStyle();

    {
        TfrmKonfig form;
        form.StartOptions = options;
        frmKonfig = &form;
        form.FormCreate(window);
        SDL_SetWindowTitle(window, Utf8FromCp1250(form.Caption).c_str());
        TForm2 dialog(&form);
        Form2 = &dialog;
        dialog.FormCreate(window);
        SDL_ShowWindow(window);

        int framesToDraw = FramesAfterEvent;
        // Keys that went down while the capture dialog was open belong to it, even when their
        // events are read after it closed.
        Uint32 dialogClosedAt = 0;
        double nextCaptureTick = SDL_GetTicks64();
        while (!form.Closed) {
            SDL_Event event;
            bool got = false;
            if (dialog.MayProcess) {
                const double wait = nextCaptureTick - static_cast<double>(SDL_GetTicks64());
                got = SDL_WaitEventTimeout(&event, wait > 0 ? static_cast<int>(wait) + 1 : 0) != 0;
            } else if (framesToDraw > 0) {
                got = SDL_PollEvent(&event) != 0;
            } else {
                got = SDL_WaitEvent(&event) != 0;
                nextCaptureTick = SDL_GetTicks64();
            }
            while (got) {
                ImGui_ImplSDL2_ProcessEvent(&event);
                // The close box, or SIGTERM: close without saving, as Cancel does.
                if (event.type == SDL_QUIT ||
                    (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                    form.btnanulujClick();
                TNavKey key{};
                if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && !dialog.Visible &&
                    event.key.timestamp > dialogClosedAt && NavKeyOf(event.key.keysym.sym, key) &&
                    !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
                    if (event.type == SDL_KEYUP)
                        form.NavKeyUp(key);
                    else if (!event.key.repeat || (key != TNavKey::Escape && key != TNavKey::Space &&
                                                   key != TNavKey::Enter))
                        form.NavKeyDown(key, (event.key.keysym.mod & KMOD_SHIFT) != 0);
                }
                framesToDraw = FramesAfterEvent;
                got = SDL_PollEvent(&event) != 0;
            }
            if (form.Closed)
                break;
            if (dialog.MayProcess) {
                const double now = static_cast<double>(SDL_GetTicks64());
                if (now >= nextCaptureTick) {
                    dialog.PowerTimer1Process();
                    if (!dialog.Visible)
                        dialogClosedAt = SDL_GetTicks();
                    nextCaptureTick += CaptureTickMs;
                    if (nextCaptureTick < now) // fell behind (the machine slept): no burst of polls
                        nextCaptureTick = now + CaptureTickMs;
                    // A poll that finds nothing changes nothing on screen: draw only when the
                    // dialog closed.
                    if (!dialog.Visible)
                        framesToDraw = FramesAfterEvent;
                }
            }
            if (framesToDraw <= 0)
                continue;
            --framesToDraw;

            ImGui_ImplOpenGL2_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            // Under X servers without a window manager the backend's global mouse position goes
            // stale while a button is held; the window's own position is always right.
            if (SDL_GetMouseFocus() == window) {
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                io.MousePos = ImVec2(static_cast<float>(mx), static_cast<float>(my));
            }
            ImGui::NewFrame();
            DrawKonfig(form, dialog, fonts);
            ImGui::Render();
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window, &w, &h);
            glViewport(0, 0, w, h);
            glClearColor(0.95f, 0.95f, 0.96f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
            SDL_GL_SwapWindow(window);
        }
        Form2 = nullptr;
        frmKonfig = nullptr;
    }

    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    // No SDL_Quit: Konfig changed no display mode, and the process ends here anyway; SDL_Quit
    // would unload the X libraries it loaded, and the leak checker of the sanitizer builds
    // could no longer tell their leftovers from ours.
    return 0;
}
