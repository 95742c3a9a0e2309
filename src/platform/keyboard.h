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
// - code 0 (and any code outside 1..255) never reads as down;
// - a latching keyboard also hears a paste asked for (Ctrl+V, Shift+Insert, GUI+V), once;
// - on a screen that takes pasted text, Ctrl, Shift and the GUI keys (a paste's first half)
//   can be read as taps: pressed when let go with no other key pressed meanwhile;
// - a latching keyboard also hears the text typed, in order and as the layout types it, for
//   the fields that take a code or an address.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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
    // A paste was asked for since the read before (Ctrl+V, Shift+Insert or GUI+V; V as the
    // layout names it): true in the one Update after it, as a latched press. Only a keyboard
    // that latches presses hears it, and only while its window has the focus.
    bool PasteAsked() const { return paste_; }
    // While on, a press of Ctrl, Shift or a GUI key that begins is not read as it happens: the
    // key reads as up while held and as pressed (down for one read) in the read that finds it
    // let go, unless another key was pressed or a paste asked for while it was held. Screens
    // that take pasted text turn it on, so that a Ctrl bound to the tongue does not also choose
    // a line when it begins a Ctrl+V. Counts from the next Update; a modifier held when it is
    // turned off stays unread until it is let go, and its release is not a press.
    void ModifiersAsTaps(bool on) { modifierTaps_ = on; }
    // The text typed since the read before, in the order typed and as the window system's
    // layout made it (SDL's text input: UTF-8, composed characters included), piece by piece,
    // each with the key whose press typed it (0 when none did, as with an input method). A
    // field reads it instead of the keys pressed, which a late read would give out of order.
    // Only a keyboard that latches presses hears it, and only while its window has the
    // focus; what comes beyond MaxTypedBytes between two reads is dropped.
    struct TTyped {
        std::string Text;
        int Code = 0;
    };
    const std::vector<TTyped>& Typed() const { return typed_; }
    static constexpr size_t MaxTypedBytes = 256;
    // No mouse device is opened: the motion is always 0.
    int MouseDeltaX() const { return 0; }
    int MouseDeltaY() const { return 0; }

    // Test feed: while injection is on, Update() reads the injected state instead of SDL's
    // (and needs no window). Tests drive the real key logic this way, scan code by scan code.
    void UseInjectedState(bool on);
    void SetInjectedKey(int code, bool down);
    void ReleaseAllInjected();
    // Text the next Update reads as typed, by the key `code`.
    void InjectText(const std::string& text, int code);

private:
    // SDL's event watch: notes the key presses of the owning window.
    static int WatchEvent(void* keyboard, SDL_Event* event);
    // The state just read (`state_`, from SDL or injected) with the modifiers read as taps.
    void ReadModifierTaps();
    bool initialized_ = false;
    bool latching_ = false;
    bool injected_ = false;
    void* window_ = nullptr;
    std::array<uint8_t, 256> state_{};
    std::array<uint8_t, 256> previous_{};
    std::array<uint8_t, 256> injectedState_{};
    bool paste_ = false;
    std::atomic<bool> pasteLatched_{false};
    bool modifierTaps_ = false;
    // The state as the keys were, before the modifiers were read as taps.
    std::array<uint8_t, 256> rawPrevious_{};
    // Per modifier key: its press is read at its release; another press spoils it.
    std::array<bool, 256> tapPending_{};
    std::array<bool, 256> tapSpoiled_{};
    // Codes pressed since the last Update, a bit each; set from SDL's event watch.
    std::array<std::atomic<uint64_t>, 4> latched_{};
    // Text typed since the last Update, from SDL's event watch (or injected), and the key last
    // pressed, which the text that follows it was typed by.
    std::mutex textMutex_;
    std::vector<TTyped> textLatched_;
    size_t textBytes_ = 0;
    int lastPressed_ = 0;
    std::vector<TTyped> typed_;
    // Appends a piece of text within the byte bound (textMutex_ held).
    void LatchText(const std::string& text, int code);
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
