/*
 * Turns SDL keyboard input into a 256-entry state read once per Update. Two paths feed it: SDL's
 * live key array, sampled in Update, and an event watch that collects presses, paste requests and
 * text between reads when latching was asked for. Update takes what was collected, merges it with
 * the live state, lets ReadModifierTaps rewrite the modifiers, and leaves the result for KeyDown
 * and KeyPressed to compare with the read before. Atomics guard the latched presses and the paste
 * flag, and textMutex_ guards the collected text, since the watch can run outside Update's thread.
 * Injected state replaces the live state but passes through the same tap logic.
 */
#include "platform/keyboard.h"

#include <SDL.h>

TKeyboard Inp;

namespace {

// SDL scancode -> DirectInput scan code. Positions, not symbols: the code of a key is the
// same whatever layout the user types with.
struct TScanPair {
    SDL_Scancode sdl;
    uint8_t code;
};

// Several scancodes may share one code, as the two keys giving 43 do, so the mapping cannot be
// inverted to a single key. A scancode left out here ends up with code 0, which the readers take
// as no key.
constexpr TScanPair ScanTable[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4}, {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8}, {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12}, {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40}, {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_BACKSLASH, 43},
    // The ISO key left of Enter sits where the ANSI backslash is.
    {SDL_SCANCODE_NONUSHASH, 43},
    {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51}, {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F2, 60}, {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63}, {SDL_SCANCODE_F6, 64}, {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76}, {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100}, {SDL_SCANCODE_F14, 101}, {SDL_SCANCODE_F15, 102},
    {SDL_SCANCODE_INTERNATIONAL2, 112}, {SDL_SCANCODE_INTERNATIONAL1, 115},
    {SDL_SCANCODE_INTERNATIONAL4, 121}, {SDL_SCANCODE_INTERNATIONAL5, 123},
    {SDL_SCANCODE_INTERNATIONAL3, 125},
    {SDL_SCANCODE_KP_EQUALS, 141},
    {SDL_SCANCODE_AUDIOPREV, 144}, {SDL_SCANCODE_AUDIONEXT, 153},
    {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_AUDIOMUTE, 160}, {SDL_SCANCODE_CALCULATOR, 161},
    {SDL_SCANCODE_AUDIOPLAY, 162}, {SDL_SCANCODE_AUDIOSTOP, 164},
    {SDL_SCANCODE_VOLUMEDOWN, 174}, {SDL_SCANCODE_VOLUMEUP, 176},
    {SDL_SCANCODE_AC_HOME, 178}, {SDL_SCANCODE_KP_COMMA, 179},
    {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199}, {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219}, {SDL_SCANCODE_RGUI, 220}, {SDL_SCANCODE_APPLICATION, 221},
    {SDL_SCANCODE_POWER, 222}, {SDL_SCANCODE_SLEEP, 223},
    {SDL_SCANCODE_AC_SEARCH, 229}, {SDL_SCANCODE_AC_BOOKMARKS, 230},
    {SDL_SCANCODE_AC_REFRESH, 231}, {SDL_SCANCODE_AC_STOP, 232},
    {SDL_SCANCODE_AC_FORWARD, 233}, {SDL_SCANCODE_AC_BACK, 234},
    {SDL_SCANCODE_COMPUTER, 235}, {SDL_SCANCODE_MAIL, 236}, {SDL_SCANCODE_MEDIASELECT, 237},
};

// The pairs spread into an array indexed by scancode, so a lookup is one access. The zero
// initialisation matters: entries no pair fills must read as 0.
struct TScanTable {
    std::array<uint8_t, SDL_NUM_SCANCODES> codes{};
    TScanTable()
    {
        for (const TScanPair& p : ScanTable)
            codes[p.sdl] = p.code;
    }
};

// Built on the first call. The language makes that initialisation thread-safe, which counts
// because both the event watch and Update reach it.
const TScanTable& Table()
{
    static const TScanTable table;
    return table;
}

// Guards every index into the 256-entry arrays that comes from a caller, and keeps 0 out because
// it stands for no key.
bool ValidCode(int code) { return code >= 1 && code <= 255; }

// The keys a paste begins with: left and right Ctrl, Shift and GUI.
constexpr int ModifierCodes[] = {29, 157, 42, 54, 219, 220};

// Decides from the modifiers SDL recorded with the event, not from the polled state, so a paste
// typed and released between two reads is still recognised. On a Cyrillic layout the key in V's
// place has a symbol outside a..z and counts; on a layout where that place types K it does not,
// and the key that types V does.
bool AsksPaste(const SDL_Keysym& key)
{
    if (key.mod & KMOD_ALT) // AltGr types characters on some layouts
        return false;
    // V as the layout names it; where the layout has no Latin letters there, the key's place.
    const bool v = key.sym == SDLK_v || (key.scancode == SDL_SCANCODE_V && (key.sym < SDLK_a || key.sym > SDLK_z));
    if (v && (key.mod & (KMOD_CTRL | KMOD_GUI)))
        return true;
    // Ctrl+Shift+Insert is deliberately not taken as a paste.
    return key.sym == SDLK_INSERT && (key.mod & KMOD_SHIFT) && !(key.mod & KMOD_CTRL);
}

} // namespace

bool KeyboardGivesCode(int code)
{
    if (!ValidCode(code))
        return false;
    // Searches the pairs by code, the reverse of the lookup table's direction; the first match is
    // enough even where two keys share the code.
    for (const TScanPair& p : ScanTable)
        if (p.code == code)
            return true;
    return false;
}

int ScanCodeFromSDL(int sdlScancode)
{
    // The argument is a plain int used as an index, so anything outside SDL's range is turned into
    // 0 first.
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES)
        return 0;
    return Table().codes[sdlScancode];
}

TKeyboard::~TKeyboard()
{
    // SDL holds a raw pointer to this object for as long as the watch is registered. Removal must
    // name the same function and pointer that were added.
    if (latching_)
        SDL_DelEventWatch(WatchEvent, this);
}

int TKeyboard::Initialize(void* ownerWindow, TKeyReading reading)
{
    // A second call fails and leaves the first window and reading mode in force, so the watch is
    // never registered twice.
    if (initialized_ || ownerWindow == nullptr)
        return -1;
    window_ = ownerWindow;
    initialized_ = true;
    state_.fill(0);
    previous_.fill(0);
    // A watch sees each event as it is queued: a press is noted even when its release comes
    // in the same pump, before any read.
    if (reading == TKeyReading::LatchPresses) {
        latching_ = true;
        SDL_AddEventWatch(WatchEvent, this);
    }
    return 0;
}

// Runs as SDL queues an event, possibly on another thread, so it touches only atomics and members
// under textMutex_. SDL ignores the result of a watch; returning 1 drops nothing from the queue.
int TKeyboard::WatchEvent(void* keyboard, SDL_Event* event)
{
    auto& self = *static_cast<TKeyboard*>(keyboard);
    const Uint32 window = SDL_GetWindowID(static_cast<SDL_Window*>(self.window_));
    if (event->type == SDL_TEXTINPUT && event->text.windowID == window) {
        const std::lock_guard lock(self.textMutex_);
        // Pressing A stores 30 in lastPressed_, and the text event that follows is latched as "a"
        // with code 30.
        self.LatchText(event->text.text, self.lastPressed_);
        // Text that follows without a key of its own (an input method's) is no key's.
        self.lastPressed_ = 0;
        return 1;
    }
    // Binding the reference reads nothing from the union; the event type is tested before any key
    // field is used.
    const SDL_KeyboardEvent& key = event->key;
    if (event->type != SDL_KEYDOWN || key.windowID != window)
        return 1;
    const int code = ScanCodeFromSDL(key.keysym.scancode);
    {
        // A key's text event follows its press; auto-repeat types again by the same key.
        const std::lock_guard lock(self.textMutex_);
        // Set before the repeat test below, so that text from a held key is still credited to it.
        // A key without a code stores 0, which keeps its text from being credited to the key
        // before.
        self.lastPressed_ = code;
    }
    // Auto-repeat comes only while the key is held, and a held key reads as down anyway.
    if (key.repeat != 0)
        return 1;
    // Four 64-bit words hold the 256 codes: 200 goes to word 3, bit 8. The atomic OR means a press
    // arriving while Update collects is counted in that read or the next, never lost.
    if (code != 0)
        self.latched_[code / 64].fetch_or(uint64_t(1) << (code % 64));
    if (AsksPaste(key.keysym))
        self.pasteLatched_.store(true);
    return 1;
}

// A piece is kept whole or dropped whole, so a UTF-8 character is not cut. With 250 bytes waiting,
// a piece of 7 is refused, while a later one of 6 still fits. Update resets the count when it
// takes the text.
void TKeyboard::LatchText(const std::string& text, int code)
{
    if (text.empty() || textBytes_ + text.size() > MaxTypedBytes)
        return;
    textBytes_ += text.size();
    textLatched_.push_back({text, code});
}

// Holds back a modifier's press until its release. Left Ctrl tapped alone: the first read finds 29
// down, marks it pending and reports it up; the read that finds it up reports 0x80, so
// KeyPressed(29) is true; the next read reports it up again. With V pressed in between, the
// release reports nothing.
void TKeyboard::ReadModifierTaps()
{
    // The loops below need the keys as they really were, while state_ is being rewritten.
    const std::array<uint8_t, 256> raw = state_;
    const auto down = [](const std::array<uint8_t, 256>& s, int code) { return (s[code] & 0x80) != 0; };
    for (const int m : ModifierCodes)
        if (modifierTaps_ && down(raw, m) && !down(rawPrevious_, m)) {
            tapPending_[m] = true;
            tapSpoiled_[m] = false;
        }
    // Only a press that begins in this read spoils a tap; a key already held when the modifier
    // went down does not. Another modifier spoils it too, so Ctrl and Shift going down in the same
    // read spoil each other.
    for (int code = 1; code < 256; ++code) {
        if (!down(raw, code) || down(rawPrevious_, code))
            continue;
        for (const int m : ModifierCodes)
            if (m != code && tapPending_[m])
                tapSpoiled_[m] = true;
    }
    // A tap begun on a screen that read taps belongs to that screen.
    if (!modifierTaps_)
        for (const int m : ModifierCodes)
            tapSpoiled_[m] = tapSpoiled_[m] || tapPending_[m];
    // Runs even with taps turned off, so that a modifier still pending stays hidden until it is
    // let go.
    for (const int m : ModifierCodes) {
        if (!tapPending_[m])
            continue;
        if (down(raw, m)) {
            state_[m] = 0;
        } else {
            state_[m] = tapSpoiled_[m] ? 0 : 0x80;
            tapPending_[m] = false;
        }
    }
    // Must keep the unmasked state. If the masked one were kept, a held modifier would seem newly
    // pressed at each read and its spoiled mark would be cleared.
    rawPrevious_ = raw;
}

// The order matters: save the old state, empty the latches, then choose the source. Since the
// latches are emptied before the early returns, presses made while unfocused or injecting cannot
// surface in a later read.
int TKeyboard::Update()
{
    previous_ = state_;
    // Taken at every read, so that a latched press counts in the next read alone.
    std::array<uint64_t, 4> latched{};
    // Reading and clearing are one atomic step, so a press from the watch cannot fall between
    // them.
    for (size_t i = 0; i < latched.size(); ++i)
        latched[i] = latched_[i].exchange(0);
    const bool paste = pasteLatched_.exchange(false);
    paste_ = false;
    typed_.clear();
    {
        const std::lock_guard lock(textMutex_);
        // The swap keeps the lock short and hands the emptied vector back for the next pieces.
        // typed_ is then read without the lock, as the watch does not touch it.
        typed_.swap(textLatched_);
        textBytes_ = 0;
    }
    // Injected text stays in typed_, but a paste is never reported here, because paste_ was
    // cleared above.
    if (injected_) {
        state_ = injectedState_;
        state_[0] = 0;
        ReadModifierTaps();
        return 0;
    }
    state_.fill(0);
    // Foreground only: a window in the background hears nothing, as every key were up, and
    // no modifier held waits to be let go.
    if (!initialized_ || SDL_GetKeyboardFocus() != static_cast<SDL_Window*>(window_)) {
        typed_.clear();
        // A modifier still held when focus returns therefore counts as a new press.
        rawPrevious_.fill(0);
        tapPending_.fill(false);
        return initialized_ ? 0 : -1;
    }
    // Latched presses go in first and the live keys are added over them, so a key counts as down
    // if either source has it.
    for (int code = 1; code < 256; ++code)
        if ((latched[code / 64] >> (code % 64)) & 1)
            state_[code] = 0x80;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (keys == nullptr)
        return -2;
    const TScanTable& table = Table();
    // The live array's length comes from SDL, so the loop is bounded by it and by our table. Keys
    // sharing a code combine: 43 is down while either of its keys is.
    for (int sc = 0; sc < count && sc < SDL_NUM_SCANCODES; ++sc) {
        if (keys[sc] && table.codes[sc] != 0)
            state_[table.codes[sc]] = 0x80;
    }
    paste_ = paste;
    // Must follow the merge, so that a modifier tapped between two reads, known only from its
    // latch, can start a tap too.
    ReadModifierTaps();
    return 0;
}

bool TKeyboard::KeyDown(int code) const
{
    return ValidCode(code) && (state_[code] & 0x80) != 0;
}

// Compares two reads, not events: a key let go and pressed again between them is down in both and
// gives no new press.
bool TKeyboard::KeyPressed(int code) const
{
    return ValidCode(code) && (state_[code] & 0x80) != 0 && (previous_[code] & 0x80) == 0;
}

// Switching does not clear the injected keys; they keep their values until set again or released
// together.
void TKeyboard::UseInjectedState(bool on) { injected_ = on; }

// The key stays down over every following read until it is set up again; a code outside 1..255 is
// ignored.
void TKeyboard::SetInjectedKey(int code, bool down)
{
    if (ValidCode(code))
        injectedState_[code] = down ? 0x80 : 0;
}

void TKeyboard::ReleaseAllInjected() { injectedState_.fill(0); }

// Takes the lock that LatchText relies on, and shares the byte limit with text coming from the
// watch.
void TKeyboard::InjectText(const std::string& text, int code)
{
    const std::lock_guard lock(textMutex_);
    LatchText(text, code);
}

// Runs of consecutive codes are computed and the rest listed. The digit row starts at code 2, so
// 10 gives "9", and 0 follows it at 11.
std::string KeyName(int code)
{
    if (code >= 2 && code <= 10)
        return std::string(1, static_cast<char>('1' + code - 2));
    if (code == 11)
        return "0";
    // F1 to F10 are 59 to 68, but F11 and F12 sit apart at 87 and 88, hence the second offset: 87
    // - 76 = 11.
    if (code >= 59 && code <= 68)
        return "F" + std::to_string(code - 58);
    if (code == 87 || code == 88)
        return "F" + std::to_string(code - 76);
    // The keypad rows run upwards in code from 7, 4 and 1, each with its own offset: 73 gives
    // "num9", 75 gives "num4", 81 gives "num3".
    if (code >= 71 && code <= 73)
        return "num" + std::to_string(code - 64);
    if (code >= 75 && code <= 77)
        return "num" + std::to_string(code - 71);
    if (code >= 79 && code <= 81)
        return "num" + std::to_string(code - 78);
    switch (code) {
    case 1: return "Escape";
    case 12: return "-";
    case 13: return "=";
    case 14: return "Backspace";
    case 15: return "Tab";
    case 16: return "Q";
    case 17: return "W";
    case 18: return "E";
    case 19: return "R";
    case 20: return "T";
    case 21: return "Y";
    case 22: return "U";
    case 23: return "I";
    case 24: return "O";
    case 25: return "P";
    case 26: return "[";
    case 27: return "]";
    case 28: return "Enter";
    case 29: return "Left Ctrl";
    case 30: return "A";
    case 31: return "S";
    case 32: return "D";
    case 33: return "F";
    case 34: return "G";
    case 35: return "H";
    case 36: return "J";
    case 37: return "K";
    case 38: return "L";
    case 39: return ";";
    case 40: return "\xB4"; // the acute accent, one byte of the ANSI code page
    case 41: return "`";
    case 42: return "Left Shift";
    case 43: return "\\";
    case 44: return "Z";
    case 45: return "X";
    case 46: return "C";
    case 47: return "V";
    case 48: return "B";
    case 49: return "N";
    case 50: return "M";
    case 51: return ",";
    case 52: return ".";
    case 53: return "/";
    case 54: return "Right Shift";
    case 55: return "*";
    case 56: return "Left Alt";
    case 57: return "Space";
    case 58: return "Caps Lock";
    case 69: return "Num Lock";
    case 70: return "Scroll Lock";
    case 74: return "num -";
    case 78: return "num +";
    case 82: return "num 0";
    case 83: return "num ,";
    case 156: return "num Enter";
    case 157: return "Right Ctrl";
    case 181: return "Num /";
    case 183: return "Print Screen";
    case 197: return "Pause";
    case 199: return "Home";
    case 200: return "Arrow Up";
    case 201: return "Page Up";
    case 203: return "Arrow Left";
    case 205: return "Arrow Right";
    case 207: return "End";
    case 208: return "Arrow Down";
    case 209: return "Page Down";
    case 210: return "Insert";
    case 211: return "Delete";
    case 219: return "Left Windows key";
    case 220: return "Right Windows key";
    case 221: return "AppMenu key";
    case 222: return "Power";
    case 223: return "Sleep";
    // Has a name although no pair in ScanTable gives this code, so KeyboardGivesCode(227) is
    // false.
    case 227: return "System Wake";
    // Also takes codes that keys do give but that have no name here, such as 86, shown as "#86",
    // and numbers out of range.
    default: return "#" + std::to_string(code);
    }
}
