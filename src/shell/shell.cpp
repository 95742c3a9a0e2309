#include "shell/shell.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "audio/oggplayer.h"
#include "audio/sounds.h"
#include "config/config.h"
#include "flow/game.h"
#include "flow/particles.h"
#include "flow/picture.h"
#include "flow/ripples.h"
#include "flow/sky.h"
#include "flow/tick.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "graphics/textures.h"
#include "menus/menus.h"
#include "shell/key_settings.h"
#include "shell/keyscript.h"
#include "shell/options.h"
#include "shell/replay.h"
#include "shell/session.h"
#include "platform/app.h"
#include "platform/browser.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/gamepads.h"
#include "platform/keyboard.h"
#include "platform/msgbox.h"
#include "platform/settings_save.h"
#include "platform/progress.h"
#include "world/control.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "world/pads.h"

TForm1* Form1 = nullptr;
TFormStart* FormStart = nullptr;
bool IsFullscreen = false;
int32_t MouseX = 0, MouseY = 0, PrevMouseX = 0, PrevMouseY = 0;

namespace {
const char* const AppTitle = "Quonbrel Vesk";

// Ends the program at once during start-up: nothing is saved. Leaving SDL (at exit) puts the
// desktop display mode back.
[[noreturn]] void EndAtOnce() { std::exit(0); }

// A window side from the settings file, which may have been edited by hand: the window system
// takes no side above 8192 pixels well (the picture buffer alone would be gigabytes, and X
// truncates sides to 16 bits), and none of 0 or less; such a side gets its default.
int WindowSide(int stored, int def) { return stored >= 1 && stored <= 8192 ? stored : def; }

// The part of start-up that needs no display: the tick count, the mouse at the window's middle,
// a new sky, the pond's lists emptied and the player object made.
void StartUpCommon(int outerWidth, int outerHeight)
{
    TickCount = InitialTickCount;
    MouseX = outerWidth / 2;
    MouseY = outerHeight / 2;
    PrevMouseX = MouseX;
    PrevMouseY = MouseY;
    // A second headless start-up in one process (tests) replaces the objects of the first.
    delete Niebo;
    Niebo = new TNiebo;
    // The lists exist from the start; a new run begins with them empty, in this order.
    Muchy.clear();
    Zaby.clear();
    Liscie.clear();
    Particles.clear();
    Ripples.clear();
    delete Gracz;
    Gracz = new TGracz;
}

void StartUpMenu()
{
    SetListener(ScreenWidth / 2.0, ScreenHeight / 2.0);
    // Without a sound system there is no music player: its playlist is left alone.
    if (OggPlayer)
        OggPlayer->Clear();
    delete Winieta;
    Winieta = new TWinieta;
    Winieta->ShowTitle(true);
}
} // namespace

void TForm1::FormCreate()
{
    MakeProgramFolderCurrent();
    Config = NewSettingsStore(GameOptions);
    Config->Load();
    Window.Create(AppTitle, 800, 600);
    Window.SetCaption(AppTitle);
    tmr.FPS = 60;
    tmr.Speed = GameOptions.TickSpeed;
    tmr.MayProcess = false;
    tmr.MayRender = false;
    tmr.OnProcess = [this] { tmrProcess(); };
    tmr.OnRender = [this] { tmrRender(); };
}

void TForm1::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    // The game ends with the program (a log-out's SIGTERM too): its recording is kept and the
    // player's own store, not a game's, is the one saved.
    EndGame(false);
    EndRecording();
    // A replay leaves the player's settings as they were.
    if (Config && GameOptions.Replay.empty())
        SaveSettingsOrSay(*Config, "qbgame");
    if (IsFullscreen)
        Window.LeaveFullscreen();
}

void TForm1::Close()
{
    FormClose();
    PostQuitMessage();
}

void TForm1::FormResize(int, int)
{
    // GL draws in pixels of the drawable, which on a high-density screen outnumber the
    // client's; both have the same shape.
    int w = 0, h = 0;
    Window.DrawableSize(w, h);
    SetProjection(w, h);
}

void TForm1::ToggleFullscreen() { IsFullscreen = Window.ToggleFullscreen(); }

void TForm1::InitDisplay()
{
    IsFullscreen = Config->GetBoolean("Graphics", "Fullscreen", false);
    // --window and --fullscreen choose for this run only: the store keeps its own choice.
    if (GameOptions.Fullscreen >= 0)
        IsFullscreen = GameOptions.Fullscreen == 1;
    const int resx = Config->GetInteger("Graphics", "resx", 800);
    const int resy = Config->GetInteger("Graphics", "resy", 600);
    const int bpp = Config->GetInteger("Graphics", "bpp", 32);
    const int hz = Config->GetInteger("Graphics", "hz", 60);

    resx_ = resx;
    resy_ = resy;

    if (IsFullscreen && !Window.EnterFullscreen(resx, resy, bpp, hz)) {
        if (!AskForWindow())
            return;
        IsFullscreen = false;
    }
    if (!IsFullscreen)
        Window.SetClientSize(WindowSide(resx, 800), WindowSide(resy, 600));

    TPixelFormatResult result = Window.FormatResult();
    if (result == TPixelFormatResult::Ok)
        result = Window.CreateContext();
    if (result != TPixelFormatResult::Ok) {
        const char* text = "Cant't Find A Suitable PixelFormat.";
        if (result == TPixelFormatResult::SetFormatFailed)
            text = "Can't Set The PixelFormat.";
        else if (result == TPixelFormatResult::NoContext)
            text = "Can't Create A GL Rendering Context.";
        else if (result == TPixelFormatResult::ActivateFailed)
            text = "Can't activate GLRC.";
        ShowMessage("Error", text, TMsgButtons::Ok, TMsgIcon::Error);
        PostQuitMessage();
        return;
    }
    SetGLAvailable(true);

    int w = resx, h = resy;
    // A hidden full-screen window takes its size only when shown: the mode's size is its client.
    if (!IsFullscreen)
        Window.DrawableSize(w, h);
    InitGL(w, h);
    if (!LoadTextures())
        EndAtOnce();
    SetFixedGLState();
}

bool TForm1::AskForWindow()
{
    // A real line break where the message plainly means one.
    const TMsgResult answer = ShowMessage(
        "Drevla GL", "The requested fullscreen mode is not supported by\nyour video card. Use windowed mode instead?",
        TMsgButtons::YesNo, TMsgIcon::Exclamation, Window.Handle());
    if (answer == TMsgResult::Yes)
        return true;
    ShowMessage("ERROR", "Program will now close.", TMsgButtons::Ok, TMsgIcon::Error, Window.Handle());
    PostQuitMessage();
    return false;
}

void TForm1::FormShow()
{
    if (!IsFullscreen || Window.FullscreenHeld())
        return;
    // The mode was accepted while the window was hidden and turned down as it appeared.
    if (!AskForWindow())
        return;
    IsFullscreen = false;
    Window.LeaveFullscreen();
    Window.SetClientSize(resx_, resy_);
    int w = 0, h = 0;
    Window.ClientSize(w, h);
    FormResize(w, h);
}

void TForm1::StartUp()
{
    // A test's seed (QB_SEED) fixes the title's season too, so that two runs show one picture.
    if (GameOptions.Seed)
        SeedRandom(*GameOptions.Seed);
    else
        SeedRandomFromClock();
    SetDefaultKeys();
    ApplyKeySettings(*Config);
    // With --no-sound no device is opened: effects and music are skipped, volumes still kept.
    if (!GameOptions.NoSound && !InitSound())
        EndAtOnce();
    InitDisplay();
    int outerW = 0, outerH = 0;
    Window.OuterSize(outerW, outerH);
    StartUpCommon(outerW, outerH);
    // A tap shorter than a tick still counts: a busy machine can run ticks late.
    Inp.Initialize(Window.Handle(), TKeyReading::LatchPresses);
    // Without pads the game is played on the keyboard alone: a pad problem is told, not fatal.
    std::string padError;
    if (!Pads.Initialize(Window.Handle(), SettingsFolder(), padError))
        std::fprintf(stderr, "qbgame: %s\n", padError.c_str());
    tmr.MayProcess = true;
    tmr.MayRender = true;
    StartUpMenu();
    Window.Raise();
}

namespace {
// SIGINT, SIGTERM and SIGHUP (a closed terminal) end the program as closing its window does:
// the game's recording is kept and the router's port mapping removed. With a window SDL turns
// the first two into a quit event itself; SIGHUP, and all three without a window, come here.
volatile std::sig_atomic_t stopRequested = 0;
void OnStopSignal(int) { stopRequested = 1; }

void EndOnSignals(bool hangUpOnly)
{
#ifdef SIGHUP
    std::signal(SIGHUP, OnStopSignal);
#endif
    if (hangUpOnly)
        return;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

// A page can be reloaded or closed without the program ending: there the settings are saved
// half a second after they change (a replay leaves them as they were).
void KeepSettingsSaved()
{
    static std::string saved;
    if (!Config || !GameOptions.Replay.empty() || TickCount % 30 != 0)
        return;
    std::string now = Config->SaveToText();
    if (saved.empty())
        saved = now; // what the settings file held when the program started
    if (now != saved && SaveSettingsOrSay(*Config, "qbgame", TSaveReport::ErrorOnly))
        saved = std::move(now);
}
} // namespace

void TForm1::tmrProcess()
{
    if (stopRequested) {
        Close();
        return;
    }
    LoopProcessTick();
    if (SettingsSavedAsTheyChange())
        KeepSettingsSaved();
}

void TForm1::tmrRender()
{
    int w = 0, h = 0;
    Window.DrawableSize(w, h);
    RenderLoopFrame(w, h, tmr.Fraction());
    Window.Swap();
}

void TFormStart::FormShow()
{
    progress_ = 0;
    splash_.Open("QUONBREL VESK", "Loading", MaxValue);
}

void TFormStart::StepProgress()
{
    // The gauge stops at its maximum; further steps change nothing.
    if (progress_ < MaxValue)
        ++progress_;
    splash_.SetProgress(progress_);
}

void TFormStart::Close() { splash_.Close(); }

void FocusLost() { CurrentSession().FocusLost(); }

void UpdatePointer()
{
    PrevMouseX = MouseX;
    PrevMouseY = MouseY;
    MouseX += 4 * Inp.MouseDeltaX();
    MouseY += 4 * Inp.MouseDeltaY();
    PointerX += MouseX - PrevMouseX;
    // Moving the mouse towards the user moves the pointer down: y grows upwards.
    PointerY -= MouseY - PrevMouseY;
    if (PointerX < 0)
        PointerX = 0;
    if (PointerX >= ScreenWidth)
        PointerX = ScreenWidth;
    if (PointerY < 0)
        PointerY = 0;
    if (PointerY >= ScreenHeight)
        PointerY = ScreenHeight;
}

void UpdateWorld() { StepWorld(LiveActionBits()); }

void ProcessTick()
{
    Inp.Update();
    Pads.Update();
    // Wraps at the 32-bit limit without signed overflow.
    TickCount = static_cast<int32_t>(static_cast<uint32_t>(TickCount) + 1u);
    // The game or the menu, as the session playing wants.
    SessionTick();
    if (OggPlayer)
        OggPlayer->Tick();
    UpdatePointer();
}

bool StartUpHeadless(bool withSound)
{
    SeedRandomFromClock();
    SetDefaultKeys();
    if (Config)
        ApplyKeySettings(*Config);
    if (withSound && !InitSound())
        return false;
    SetProjection(800, 600);
    StartUpCommon(800, 600);
    StartUpMenu();
    return true;
}

void LoopProcessTick()
{
    PictureTickBegins();
    ProcessTick();
    PictureTickEnds();
}

namespace {
// What the loop's frame draws of the pond while it draws (null: the pond as it stands).
const TPondPicture* drawnPicture = nullptr;
} // namespace

void RenderLoopFrame(int clientWidth, int clientHeight, double fraction)
{
    drawnPicture = ChoosePicture(fraction);
    RenderFrame(clientWidth, clientHeight);
    drawnPicture = nullptr;
}

void InstallFrameHooks()
{
    FrameHooks.GameRunning = [] { return Gra && Gra->Running; };
    FrameHooks.MenuExists = [] { return Winieta != nullptr; };
    FrameHooks.Sky = [] { return drawnPicture ? drawnPicture->Sky : SkyViewOf(Niebo); };
    FrameHooks.Hud = [] {
        if (drawnPicture)
            return drawnPicture->Hud;
        THudView v;
        FillHudView(Gra, v);
        return v;
    };
    FrameHooks.DrawRipples = [] { drawnPicture ? drawnPicture->DrawRipples() : DrawRipples(); };
    FrameHooks.AnyRipples = [] { return drawnPicture ? !drawnPicture->Ripples.empty() : !Ripples.empty(); };
    FrameHooks.DrawFrogs = [](int pass) { drawnPicture ? drawnPicture->DrawFrogs(pass) : DrawFrogs(pass); };
    FrameHooks.DrawPads = [] { drawnPicture ? drawnPicture->DrawPads() : DrawPads(); };
    FrameHooks.DrawFlies = [] { drawnPicture ? drawnPicture->DrawFlies() : DrawFlies(); };
    FrameHooks.DrawParticles = [] { drawnPicture ? drawnPicture->DrawParticles() : DrawParticles(); };
    FrameHooks.DrawMenu = [] {
        if (Winieta)
            Winieta->Draw();
    };
}

void CreateAndStartUp()
{
    Form1 = new TForm1;
    Form1->FormCreate();
    FormStart = new TFormStart;
    SetProgressHandler([] { FormStart->StepProgress(); });
    FormStart->FormShow();
    InstallFrameHooks();
    SetViewSize([](int& w, int& h) {
        if (Form1)
            Form1->Window.DrawableSize(w, h);
    });
    Form1->StartUp();
    FormStart->Close();
    SetProgressHandler(nullptr);
}

TMessageLoopEvents MainWindowEvents()
{
    TMessageLoopEvents events;
    events.Shown = [] { Form1->FormShow(); };
    events.Close = [] { Form1->Close(); };
    events.Resize = [](int w, int h) { Form1->FormResize(w, h); };
    events.Activate = [] { Form1->tmr.AppActivated(); };
    events.Deactivate = [] {
        // A window in the background stops drawing, except in a network session: the other
        // player plays on, and what they do (joining, playing, leaving) must still show.
        if (!CurrentSession().PlaysInBackground())
            Form1->tmr.AppDeactivated();
        FocusLost();
    };
    events.ToggleFullscreen = [] { Form1->ToggleFullscreen(); };
    return events;
}

namespace {
// --no-window: the whole network game without window or sound, paced at 60 ticks a second
// (QB_TICK_SPEED times faster). Returns the exit code.
int RunNetHeadless(TNetworkGame& network)
{
    MakeProgramFolderCurrent();
    Config = NewSettingsStore(GameOptions);
    Config->Load();
    Inp.UseInjectedState(true);
    StartUpHeadless(false);
    if (!GameOptions.Record.empty()) {
        std::string error;
        if (!StartRecordingTo(GameOptions.Record, error)) {
            std::fprintf(stderr, "qbgame: cannot record: %s\n", error.c_str());
            return 1;
        }
    }
    std::string error;
    if (!network.Start(GameOptions, error)) {
        std::fprintf(stderr, "qbgame: %s\n", error.c_str());
        EndRecording();
        return 1;
    }
    bool closed = false;
    SetCloseHandler([&closed] { closed = true; });
    EndOnSignals(false);
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(1'000'000 / (60 * std::max(1, GameOptions.TickSpeed)));
    auto next = clock::now();
    while (!stopRequested && !closed && !network.Finished()) {
        ProcessTick();
        next += period;
        const auto now = clock::now();
        if (now - next > std::chrono::milliseconds(250))
            next = now; // a long stall is not made up in a rush
        std::this_thread::sleep_until(next);
    }
    const int code = network.ExitCode();
    network.Stop();
    SetCloseHandler(nullptr);
    EndGame(false);
    EndRecording();
    SaveSettingsOrSay(*Config, "qbgame", TSaveReport::ErrorOnly);
    delete Config;
    Config = nullptr;
    return code;
}
} // namespace

int RunQbgame(TNetworkGame& network)
{
    // A replay is read before anything else: a bad one ends the program with the settings untouched.
    TReplay replay;
    if (!GameOptions.Replay.empty()) {
        const TReplayReadResult read = ReadReplayFile(GameOptions.Replay, replay);
        if (read.Error != TReplayError::None) {
            const std::string text = ReplayErrorMessage(GameOptions.ReplayAsGiven, read);
            std::fprintf(stderr, "qbgame: %s\n", text.c_str());
            std::string ignored;
            if (!GameOptions.Verify && OpenDisplay(ignored))
                ShowMessage("Replay", text, TMsgButtons::Ok, TMsgIcon::Error);
            return 1;
        }
        if (GameOptions.Verify)
            return VerifyReplay(replay, GameOptions.ReplayAsGiven);
    }
    if (!GameOptions.Keys.empty()) {
        TKeyScript script;
        std::string error;
        if (!LoadKeyScript(GameOptions.Keys, script, error)) {
            std::fprintf(stderr, "qbgame: %s: %s\n", GameOptions.Keys.c_str(), error.c_str());
            return 1;
        }
        Config = NewSettingsStore(GameOptions);
        Config->Load();
        const int code = RunKeyScript(script, GameOptions.Record);
        delete Config;
        Config = nullptr;
        return code;
    }
    if (GameOptions.NoWindow)
        return RunNetHeadless(network);
    // Without a display there is nothing to play on: say so before touching the settings file.
    std::string why;
    if (!OpenDisplay(why)) {
        ReportError(AppTitle, "qbgame: cannot open a display: " + why + "\n");
        return 1;
    }
    // A recording that cannot be made ends the program before the game, the settings untouched.
    if (!GameOptions.Record.empty()) {
        std::string error;
        if (!StartRecordingTo(GameOptions.Record, error)) {
            const std::string text = "cannot record: " + error;
            std::fprintf(stderr, "qbgame: %s\n", text.c_str());
            ShowMessage("Recording", text, TMsgButtons::Ok, TMsgIcon::Error);
            return 1;
        }
    }
    SetCloseHandler([] { Form1->Close(); });
    EndOnSignals(true);
    if (GameOptions.Seed)
        SeedEveryGame(*GameOptions.Seed);
    CreateAndStartUp();
    if (!GameOptions.Replay.empty())
        BeginReplay(replay, false);
    if (GameOptions.Host || GameOptions.Join) {
        std::string error;
        if (!network.Start(GameOptions, error)) {
            std::fprintf(stderr, "qbgame: %s\n", error.c_str());
            ShowMessage("Network game", error, TMsgButtons::Ok, TMsgIcon::Error, Form1->Window.Handle());
            Form1->FormClose();
            ShutdownSound();
            return 1;
        }
    }

    RunMessageLoop(Form1->Window, Form1->tmr, MainWindowEvents());
    network.Stop();
    EndRecording();
    ShutdownSound();
    return network.ExitCode();
}
