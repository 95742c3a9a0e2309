#include "platform/keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

TEST(ScanCodeFromSDL, MapsTheKeysOfTheGameAndKonfig)
{
    struct Case {
        SDL_Scancode sdl;
        int code;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},         {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_Q, 16},          {SDL_SCANCODE_W, 17},        {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_S, 31},          {SDL_SCANCODE_D, 32},        {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_M, 50},          {SDL_SCANCODE_LCTRL, 29},    {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_LSHIFT, 42},     {SDL_SCANCODE_RSHIFT, 54},   {SDL_SCANCODE_LALT, 56},
        {SDL_SCANCODE_RALT, 184},      {SDL_SCANCODE_UP, 200},      {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},     {SDL_SCANCODE_DOWN, 208},    {SDL_SCANCODE_KP_8, 72},
        {SDL_SCANCODE_KP_4, 75},       {SDL_SCANCODE_KP_6, 77},     {SDL_SCANCODE_KP_2, 80},
        {SDL_SCANCODE_KP_0, 82},       {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_KP_MINUS, 74},
        {SDL_SCANCODE_KP_PLUS, 78},    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_RETURN, 28},   {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_TAB, 15},        {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F10, 68},        {SDL_SCANCODE_F11, 87},      {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_HOME, 199},      {SDL_SCANCODE_END, 207},     {SDL_SCANCODE_PAGEUP, 201},
        {SDL_SCANCODE_PAGEDOWN, 209},  {SDL_SCANCODE_INSERT, 210},  {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_LGUI, 219},      {SDL_SCANCODE_RGUI, 220},    {SDL_SCANCODE_APPLICATION, 221},
        {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_PAUSE, 197}, {SDL_SCANCODE_CAPSLOCK, 58},
        {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_MINUS, 12},
        {SDL_SCANCODE_EQUALS, 13},     {SDL_SCANCODE_APOSTROPHE, 40}, {SDL_SCANCODE_GRAVE, 41},
        {SDL_SCANCODE_BACKSLASH, 43},  {SDL_SCANCODE_SLASH, 53},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanCodeFromSDL(c.sdl), c.code) << SDL_GetScancodeName(c.sdl);
}

TEST(ScanCodeFromSDL, NoCodeForUnknownOrOutOfRangeScancodes)
{
    EXPECT_EQ(ScanCodeFromSDL(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(ScanCodeFromSDL(-1), 0);
    EXPECT_EQ(ScanCodeFromSDL(SDL_NUM_SCANCODES), 0);
}

TEST(ScanCodeFromSDL, EveryNamedKeyIsReachableAndNoTwoKeysShareACodeByAccident)
{
    // Every named code but the three power keys that SDL may not report must come from some
    // SDL scancode; two scancodes only share a code where both name the same key position.
    std::map<int, int> sources;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (int code = ScanCodeFromSDL(sc))
            ++sources[code];
    for (int code = 1; code <= 255; ++code) {
        if (KeyName(code) == "#" + std::to_string(code) || code == 227)
            continue;
        EXPECT_TRUE(sources.count(code)) << "no SDL key reads as " << code << " " << KeyName(code);
    }
    for (const auto& [code, count] : sources)
        EXPECT_EQ(count, code == 43 ? 2 : 1) << "code " << code;
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { kb.UseInjectedState(true); }
    void Read(std::initializer_list<int> down)
    {
        kb.ReleaseAllInjected();
        for (int code : down)
            kb.SetInjectedKey(code, true);
        kb.Update();
    }
    TKeyboard kb;
};

TEST_F(KeyboardTest, OnePressPerPressHoldingDoesNotRepeat)
{
    Read({});
    Read({157});
    EXPECT_TRUE(kb.KeyDown(157));
    EXPECT_TRUE(kb.KeyPressed(157));
    for (int tick = 0; tick < 180; ++tick) {
        Read({157});
        EXPECT_TRUE(kb.KeyDown(157));
        EXPECT_FALSE(kb.KeyPressed(157)) << "tick " << tick;
    }
    Read({});
    EXPECT_FALSE(kb.KeyDown(157));
    EXPECT_FALSE(kb.KeyPressed(157));
    Read({157});
    EXPECT_TRUE(kb.KeyPressed(157));
}

TEST_F(KeyboardTest, KeysAreIndependent)
{
    Read({29});
    EXPECT_TRUE(kb.KeyPressed(29));
    EXPECT_FALSE(kb.KeyDown(157));
    Read({29, 157});
    EXPECT_FALSE(kb.KeyPressed(29));
    EXPECT_TRUE(kb.KeyPressed(157));
    Read({157});
    EXPECT_FALSE(kb.KeyDown(29));
    EXPECT_TRUE(kb.KeyDown(157));
    EXPECT_FALSE(kb.KeyPressed(157));
}

TEST_F(KeyboardTest, PressAndReleaseBetweenTwoReadsIsUnseen)
{
    Read({});
    kb.SetInjectedKey(200, true);
    kb.SetInjectedKey(200, false);
    kb.Update();
    EXPECT_FALSE(kb.KeyDown(200));
    EXPECT_FALSE(kb.KeyPressed(200));
}

TEST_F(KeyboardTest, CodeZeroAndCodesOutOfRangeAreNeverDown)
{
    kb.SetInjectedKey(0, true);
    kb.SetInjectedKey(256, true);
    kb.SetInjectedKey(-1, true);
    kb.Update();
    for (int code : {0, -1, 256, 1000}) {
        EXPECT_FALSE(kb.KeyDown(code)) << code;
        EXPECT_FALSE(kb.KeyPressed(code)) << code;
    }
}

// On a screen that takes pasted codes, Ctrl (a tongue key), Shift and GUI are read when let go
// alone: a Ctrl that begins a Ctrl+V chooses nothing.
TEST_F(KeyboardTest, ModifiersReadAsTapsWhileAPasteCanBegin)
{
    constexpr int Ctrl = 29, RightCtrl = 157, Shift = 42, V = 47, Insert = 210, Up = 200;
    struct TCase {
        const char* Name;
        bool Taps;                             // ModifiersAsTaps while the reads are made
        std::vector<std::vector<int>> Reads;   // the keys down at each read
        int Watched;
        const char* Pressed;                   // KeyPressed(Watched) at each read
        const char* Down;                      // KeyDown(Watched) at each read
    };
    const TCase cases[] = {
        {"a tap of Ctrl reads when let go", true, {{}, {Ctrl}, {Ctrl}, {}, {}}, Ctrl, "...P.", "...D."},
        {"the right Ctrl as well", true, {{}, {RightCtrl}, {}, {}}, RightCtrl, "..P.", "..D."},
        {"Ctrl+V: V pressed while Ctrl is held", true, {{}, {Ctrl}, {Ctrl, V}, {Ctrl}, {}, {}}, Ctrl, "......",
         "......"},
        {"Ctrl+V within one read", true, {{}, {Ctrl, V}, {}, {}}, Ctrl, "....", "...."},
        {"V let go before Ctrl's release is read", true, {{}, {Ctrl}, {V}, {}}, Ctrl, "....", "...."},
        {"Shift+Insert", true, {{}, {Shift}, {Shift, Insert}, {}}, Shift, "....", "...."},
        {"V itself is read as it is pressed", true, {{}, {Ctrl}, {Ctrl, V}, {}}, V, "..P.", "..D."},
        {"a key held before Ctrl does not spoil its tap", true, {{Up}, {Up, Ctrl}, {Up}}, Ctrl, "..P", "..D"},
        {"other keys are read at once", true, {{}, {Up}, {Up}, {}}, Up, ".P..", ".DD."},
        {"without taps Ctrl reads as it is", false, {{}, {Ctrl}, {Ctrl, V}, {}}, Ctrl, ".P..", ".DD."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TKeyboard keyboard;
        keyboard.UseInjectedState(true);
        keyboard.ModifiersAsTaps(c.Taps);
        std::string pressed, down;
        for (const std::vector<int>& keys : c.Reads) {
            keyboard.ReleaseAllInjected();
            for (int code : keys)
                keyboard.SetInjectedKey(code, true);
            keyboard.Update();
            pressed += keyboard.KeyPressed(c.Watched) ? 'P' : '.';
            down += keyboard.KeyDown(c.Watched) ? 'D' : '.';
        }
        EXPECT_EQ(pressed, c.Pressed);
        EXPECT_EQ(down, c.Down);
    }

    // Turned on while Ctrl is held: read as before, the release brings no second press. Turned
    // off while a tap waits: Ctrl stays unread until let go, and reads at once after.
    Read({Ctrl});
    kb.ModifiersAsTaps(true);
    Read({Ctrl});
    Read({});
    EXPECT_FALSE(kb.KeyPressed(Ctrl));
    Read({Ctrl});
    kb.ModifiersAsTaps(false);
    Read({Ctrl});
    EXPECT_FALSE(kb.KeyDown(Ctrl));
    Read({});
    EXPECT_FALSE(kb.KeyDown(Ctrl));
    Read({Ctrl});
    EXPECT_TRUE(kb.KeyPressed(Ctrl));
}

TEST(Keyboard, WithoutInitializeUpdateFailsAndNoKeyIsDown)
{
    TKeyboard kb;
    EXPECT_LT(kb.Update(), 0);
    for (int code = 0; code < 256; ++code)
        EXPECT_FALSE(kb.KeyDown(code));
}

TEST(Keyboard, InitializeNeedsAWindowAndWorksOnce)
{
    TKeyboard kb;
    EXPECT_EQ(kb.Initialize(nullptr), -1);
    int fakeWindow = 0;
    EXPECT_EQ(kb.Initialize(&fakeWindow), 0);
    EXPECT_EQ(kb.Initialize(&fakeWindow), -1);
}

TEST(Keyboard, LeavingInjectionReadsTheRealKeyboardAgain)
{
    // A window that never had keyboard focus hears nothing, even what was injected before.
    TKeyboard kb;
    int fakeWindow = 0;
    kb.Initialize(&fakeWindow);
    kb.UseInjectedState(true);
    kb.SetInjectedKey(30, true);
    kb.Update();
    ASSERT_TRUE(kb.KeyDown(30));
    kb.UseInjectedState(false);
    kb.Update();
    EXPECT_FALSE(kb.KeyDown(30));
}

// The keys of a full-size PC keyboard, in SDL's numbering (independent of our table): the
// letters through the keypad's period, the application key, and the eight modifiers but the
// right Alt key, which has a code but no name of its own (it shows as "#184").
std::vector<SDL_Scancode> StandardKeys()
{
    std::vector<SDL_Scancode> keys;
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_KP_PERIOD; ++sc)
        keys.push_back(static_cast<SDL_Scancode>(sc));
    keys.push_back(SDL_SCANCODE_APPLICATION);
    for (int sc = SDL_SCANCODE_LCTRL; sc <= SDL_SCANCODE_RGUI; ++sc)
        if (sc != SDL_SCANCODE_RALT)
            keys.push_back(static_cast<SDL_Scancode>(sc));
    return keys;
}

bool HasOwnName(int code) { return KeyName(code) != "#" + std::to_string(code); }

TEST(KeyName, EveryKeyOfAFullSizeKeyboardHasACodeAndAName)
{
    for (SDL_Scancode sc : StandardKeys()) {
        const int code = ScanCodeFromSDL(sc);
        EXPECT_TRUE(KeyboardGivesCode(code)) << SDL_GetScancodeName(sc) << " gives " << code;
        EXPECT_TRUE(HasOwnName(code)) << SDL_GetScancodeName(sc) << " shows as " << KeyName(code);
    }
}

TEST(KeyName, NoTwoCodesLookAlike)
{
    // What the key dialog can capture and Konfig shows must tell the keys apart: names are
    // unique, non-empty and never of the "#<number>" form the nameless codes take.
    std::map<std::string, int> owner;
    for (int code = 1; code <= 255; ++code) {
        const std::string name = KeyName(code);
        ASSERT_FALSE(name.empty()) << "code " << code;
        if (HasOwnName(code)) {
            EXPECT_NE(name[0], '#') << "code " << code << " is named " << name;
        }
        const auto [it, fresh] = owner.emplace(name, code);
        EXPECT_TRUE(fresh) << "codes " << it->second << " and " << code << " are both " << name;
    }
}

TEST(KeyName, LettersDigitsAndFunctionKeysAsSDLNamesThem)
{
    std::vector<SDL_Scancode> keys;
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_0; ++sc)
        keys.push_back(static_cast<SDL_Scancode>(sc));
    for (int sc = SDL_SCANCODE_F1; sc <= SDL_SCANCODE_F12; ++sc)
        keys.push_back(static_cast<SDL_Scancode>(sc));
    for (SDL_Scancode sc : keys)
        EXPECT_EQ(KeyName(ScanCodeFromSDL(sc)), SDL_GetScancodeName(sc));
}

TEST(KeyName, KnownNamesAndTheNamelessForm)
{
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {1, "Escape"},       {14, "Backspace"},          {28, "Enter"},
        {29, "Left Ctrl"},   {157, "Right Ctrl"},        {42, "Left Shift"},
        {54, "Right Shift"}, {56, "Left Alt"},           {57, "Space"},
        {41, "`"},           {43, "\\"},                 {55, "*"},
        {72, "num8"},        {75, "num4"},               {77, "num6"},
        {80, "num2"},        {82, "num 0"},              {83, "num ,"},
        {74, "num -"},       {156, "num Enter"},         {181, "Num /"},
        {200, "Arrow Up"},   {203, "Arrow Left"},        {205, "Arrow Right"},
        {208, "Arrow Down"}, {219, "Left Windows key"},  {221, "AppMenu key"},
        {222, "Power"},      {227, "System Wake"},       {84, "#84"},
        {86, "#86"},         {184, "#184"},              {255, "#255"},
        // The acute accent is one byte of the ANSI code page, as every text of the game.
        {40, "\xB4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyName(c.code), c.name) << "code " << c.code;
}

} // namespace
