#include "platform/keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>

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

TEST(KeyName, EveryCode)
{
    const std::map<int, std::string> named = {
        {1, "Escape"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "5"}, {7, "6"}, {8, "7"},
        {9, "8"}, {10, "9"}, {11, "0"}, {12, "-"}, {13, "="}, {14, "Backspace"}, {15, "Tab"},
        {16, "Q"}, {17, "W"}, {18, "E"}, {19, "R"}, {20, "T"}, {21, "Y"}, {22, "U"}, {23, "I"},
        {24, "O"}, {25, "P"}, {26, "["}, {27, "]"}, {28, "Enter"}, {29, "Left Ctrl"}, {30, "A"},
        {31, "S"}, {32, "D"}, {33, "F"}, {34, "G"}, {35, "H"}, {36, "J"}, {37, "K"}, {38, "L"},
        {39, ";"}, {40, "\xB4"}, {41, "`"}, {42, "Left Shift"}, {43, "\\"}, {44, "Z"},
        {45, "X"}, {46, "C"}, {47, "V"}, {48, "B"}, {49, "N"}, {50, "M"}, {51, ","}, {52, "."},
        {53, "/"}, {54, "Right Shift"}, {55, "*"}, {56, "Left Alt"}, {57, "Space"},
        {58, "Caps Lock"}, {59, "F1"}, {60, "F2"}, {61, "F3"}, {62, "F4"}, {63, "F5"},
        {64, "F6"}, {65, "F7"}, {66, "F8"}, {67, "F9"}, {68, "F10"}, {69, "Num Lock"},
        {70, "Scroll Lock"}, {71, "num7"}, {72, "num8"}, {73, "num9"}, {74, "num -"},
        {75, "num4"}, {76, "num5"}, {77, "num6"}, {78, "num +"}, {79, "num1"}, {80, "num2"},
        {81, "num3"}, {82, "num 0"}, {83, "num ,"}, {87, "F11"}, {88, "F12"},
        {156, "num Enter"}, {157, "Right Ctrl"}, {181, "Num /"}, {183, "Print Screen"},
        {197, "Pause"}, {199, "Home"}, {200, "Arrow Up"}, {201, "Page Up"},
        {203, "Arrow Left"}, {205, "Arrow Right"}, {207, "End"}, {208, "Arrow Down"},
        {209, "Page Down"}, {210, "Insert"}, {211, "Delete"}, {219, "Left Windows key"},
        {220, "Right Windows key"}, {221, "AppMenu key"}, {222, "Power"}, {223, "Sleep"},
        {227, "System Wake"},
    };
    ASSERT_EQ(named.size(), 106u);
    for (int code = 1; code <= 255; ++code) {
        auto it = named.find(code);
        const std::string expected = it != named.end() ? it->second : "#" + std::to_string(code);
        EXPECT_EQ(KeyName(code), expected) << "code " << code;
    }
    EXPECT_EQ(KeyName(40).size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(KeyName(40)[0]), 180);
}

} // namespace
