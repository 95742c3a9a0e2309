// The keyboard as the game and Konfig read it: a key state polled once per tick.
//
// What the game and Konfig rely on:
// - a 256-entry key state in DirectInput scan-code numbering (1 Escape, 2..11 digits, 16 Q,
//   29 left Ctrl, 157 right Ctrl, 200 Up, 203 Left, 205 Right, 208 Down, 72/75/77/80 keypad
//   8/4/6/2, ...), filled from SDL's scancodes through our own table, so keys are
//   layout-independent;
// - Update() keeps the previous state and reads the new one, once per tick;
// - a keyboard that latches presses (the game's) also reads a key as down in the one Update
//   after it went down, though it is up again by then: a tap shorter than a tick still counts
//   once; a key held across reads reads as it is;
// - KeyDown(code): down in the last state read; KeyPressed(code): down now, up before;
// - foreground only: while the owning window lacks keyboard focus every key reads as up;
// - code 0 (and any code outside 1..255) never reads as down.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

union SDL_Event;

// What a read sees of a key that went down and up again since the read before: nothing (the
// state alone, for a dialog that waits for the next key), or the press, once.
enum class TKeyReading { StateOnly, LatchPresses };

class TKeyboard {
public:
    TKeyboard() = default;
    ~TKeyboard();
    TKeyboard(const TKeyboard&) = delete;
    TKeyboard& operator=(const TKeyboard&) = delete;

    // Opens the keyboard for the window (an SDL_Window*, kept opaque here). 0 on success,
    // -1 when already initialised or without a window. Latched presses are taken from SDL's
    // key events for the window as they are queued, whoever pumps them.
    int Initialize(void* ownerWindow, TKeyReading reading = TKeyReading::StateOnly);
    // Keeps the previous state and reads the new one. 0 on success, negative when the
    // keyboard was never initialised (then no key is ever down). It reads SDL's key state as
    // the last pumped events left it: pumping events (SDL_PumpEvents, SDL_PollEvent, ...)
    // before each Update is the caller's business. Presses latched since the last Update count
    // in this one only.
    int Update();
    bool KeyDown(int code) const;
    bool KeyPressed(int code) const;
    // No mouse device is opened: the motion is always 0.
    int MouseDeltaX() const { return 0; }
    int MouseDeltaY() const { return 0; }

    // Test feed: while injection is on, Update() reads the injected state instead of SDL's
    // (and needs no window). Tests drive the real key logic this way, scan code by scan code.
    void UseInjectedState(bool on);
    void SetInjectedKey(int code, bool down);
    void ReleaseAllInjected();

private:
    // SDL's event watch: notes the key presses of the owning window.
    static int WatchEvent(void* keyboard, SDL_Event* event);
    bool initialized_ = false;
    bool latching_ = false;
    bool injected_ = false;
    void* window_ = nullptr;
    std::array<uint8_t, 256> state_{};
    std::array<uint8_t, 256> previous_{};
    std::array<uint8_t, 256> injectedState_{};
    // Codes pressed since the last Update, a bit each; set from SDL's event watch.
    std::array<std::atomic<uint64_t>, 4> latched_{};
};

// The name shown for a scan code: fixed English texts, independent of the layout ("Arrow Up",
// "num8", "F11", ...; "#" and the number for codes without a name). The acute accent of code
// 40 is the single byte 180 (Windows-1250/1252 text, as every text of the game).
std::string KeyName(int code);

// Whether some key gives this code (so Konfig's key dialog can bind it): the codes of the table
// below, never 0 or a code outside 1..255.
bool KeyboardGivesCode(int code);

// Our table from SDL scancodes (SDL_Scancode values) to DirectInput scan codes; 0 for keys
// without a code.
int ScanCodeFromSDL(int sdlScancode);

// The game's keyboard (read once per process tick by the shell).
extern TKeyboard Inp;
