// qbgame's shell: the main window Form1 with its timer, the loading splash, the one-time
// start-up, the process tick and the render event.
//
// Headless use (tests that drive whole games): create Config yourself, call
// StartUpHeadless(), switch the keyboard to its injected state, then call ProcessTick() once
// per tick. No window, GL context or sound device is needed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/splash.h"
#include "platform/timer.h"
#include "platform/window.h"

class TForm1 {
public:
    TPowerTimer tmr;
    TGLWindow Window;

    // Opens the settings (the program's folder made current first) and creates the hidden window.
    void FormCreate();
    // Saves the settings and undoes the full-screen window style. Runs once.
    void FormClose();
    void FormResize(int clientWidth, int clientHeight);
    // Alt+Enter: full screen at the desktop's resolution or back, for this run only.
    void ToggleFullscreen();
    // The one-time start-up; ends the program (exit code 0, nothing saved) when the sound or a
    // texture cannot be loaded.
    void StartUp();
    void tmrProcess();
    void tmrRender();
    // Ends the message loop after FormClose: the window's close box and the menu's EXIT.
    void Close();
    // The window has just appeared: a full-screen mode the display turned down then gets the
    // same question as one it refused at once.
    void FormShow();

private:
    void InitDisplay();
    // The full-screen mode failed: the user chooses a window (true) or the end (false, with
    // the closing message shown and the quit message posted).
    bool AskForWindow();
    int resx_ = 800, resy_ = 600;
    bool closed_ = false;
};

class TFormStart {
public:
    static constexpr int MaxValue = 17;
    void FormShow();
    void StepProgress();
    void Close();
    int Progress() const { return progress_; }

private:
    TSplashWindow splash_;
    int progress_ = 0;
};

extern TForm1* Form1;
extern TFormStart* FormStart;

extern bool IsFullscreen;
extern int32_t MouseX, MouseY, PrevMouseX, PrevMouseY;

// The value TickCount starts from (bit pattern 8000000B hexadecimal).
constexpr int32_t InitialTickCount = -2147483637;

// One step of the program's logic: keyboard, tick count, the game or the menu, the music
// player, the pointer.
void ProcessTick();
// A process tick as the loop plays it: ProcessTick, with the pond's state kept before each world
// tick for the frames drawn between ticks (flow/picture.h).
void LoopProcessTick();
// A frame as the loop draws it, `fraction` of a tick past the state before the last world tick
// (the timer's Fraction): the pond and the HUD of ChoosePicture, the rest as it stands. The
// buffer swap is the caller's.
void RenderLoopFrame(int clientWidth, int clientHeight, double fraction);
// One step of the running game and of the pond's lists.
void UpdateWorld();
// The window lost the focus: a running level opens the in-game menu, as Escape does.
void FocusLost();
// The pointer follows the (always zero) mouse motion, clamped to the virtual screen.
void UpdatePointer();
// Fills the frame's hooks with the sky, the game's HUD, the pond's lists and the menu.
void InstallFrameHooks();

// Start-up without a display: seeds the generator, sets the keys (the built-in table, then the
// settings' Keys0 and Keys1), starts the sound when asked
// (false when that fails), gives the virtual screen an 800 x 600 client, resets the tick count
// and the mouse, creates the sky, empties the lists, creates Gracz, places the listener,
// clears the playlist and shows the title. Config must exist.
bool StartUpHeadless(bool withSound = false);

// Makes Form1 (its settings loaded, its window hidden), shows the loading splash, runs
// StartUp behind it and closes the splash.
void CreateAndStartUp();

// The main window's events for the message loop: Form1's show, close, resize and timer
// activation.
TMessageLoopEvents MainWindowEvents();

struct TGameOptions;

// The network game of --host and --join as the loop sees it (src/online/ plays it): started
// once the title shows, stopped when the loop ends.
class TNetworkGame {
public:
    virtual ~TNetworkGame() = default;
    // Opens the connection (or the join screen) and takes over the ticks; false with the reason
    // when the port or the address cannot be used.
    virtual bool Start(const TGameOptions& options, std::string& error) = 0;
    // Says goodbye, closes the connection and gives the ticks back to local play.
    virtual void Stop() = 0;
    // A run without a window whose connection is over ends.
    virtual bool Finished() const = 0;
    // The program's exit code as networking sees it, also after Stop: 1 after the host never
    // answered or refused.
    virtual int ExitCode() const = 0;
};

// The main program, with `network` for --host and --join: returns the exit code.
int RunQbgame(TNetworkGame& network);
