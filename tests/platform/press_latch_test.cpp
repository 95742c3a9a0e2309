// A press that starts and ends between two reads of the keyboard or the pads counts in the
// next read, and in that one read only; keys and buttons fed as SDL events, as SDL queues them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/gamepads.h"
#include "platform/keyboard.h"
#include "platform/virtual_pad.h"

namespace {

constexpr int EnterCode = 28, SpaceCode = 57, UpCode = 200;

// The reads of one timer pass that runs late: up to 8 ticks back to back, no events between.
constexpr int ReadsPerPass = 8;

// A shown window with the keyboard focus, on the X server of DISPLAY.
class KeyLatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "needs an X server";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("latch", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_ShowWindow(window);
        ASSERT_TRUE(TakeFocus()) << "the window did not get the keyboard focus";
    }
    // Without a window manager the focus is ours once asked for; the answer takes a moment.
    bool TakeFocus() const
    {
        for (int i = 0; i < 500 && SDL_GetKeyboardFocus() != window; ++i) {
            if (i % 50 == 0)
                SDL_SetWindowInputFocus(window);
            Drain();
            SDL_Delay(10);
        }
        return SDL_GetKeyboardFocus() == window;
    }
    // Runs a scenario (which tells what it saw) until it ran with the focus held throughout:
    // a window another test program shows on the same X server takes the focus away.
    template <class F>
    std::string Focused(F scenario) const
    {
        std::string seen;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!TakeFocus())
                continue;
            seen = scenario();
            if (SDL_GetKeyboardFocus() == window)
                return seen;
        }
        return "the focus was lost: " + seen;
    }
    void TearDown() override
    {
        if (window)
            SDL_DestroyWindow(window);
        Drain();
    }
    // What the message loop does before a pass: every queued event taken.
    static void Drain()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    void Key(SDL_Scancode sc, bool down, Uint32 windowId, bool repeat = false) const
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void Tap(SDL_Scancode sc) const
    {
        Key(sc, true, Id());
        Key(sc, false, Id());
    }
    Uint32 Id() const { return SDL_GetWindowID(window); }
    // The reads of a pass in which `code` reads as down, and those in which it is a new press.
    static std::string Reads(TKeyboard& keyboard, int code)
    {
        std::string down, pressed;
        for (int i = 0; i < ReadsPerPass; ++i) {
            keyboard.Update();
            down += keyboard.KeyDown(code) ? 'D' : '.';
            pressed += keyboard.KeyPressed(code) ? 'P' : '.';
        }
        return down + " " + pressed;
    }
    SDL_Window* window = nullptr;
};

constexpr const char* OnceInTheFirstRead = "D....... P.......";
constexpr const char* Never = "........ ........";

TEST_F(KeyLatchTest, ATapBetweenTwoReadsIsOnePressInTheNextReadAlone)
{
    TKeyboard keyboard;
    ASSERT_EQ(keyboard.Initialize(window, TKeyReading::LatchPresses), 0);
    const std::string seen = Focused([&] {
        keyboard.Update();
        Tap(SDL_SCANCODE_RETURN);
        Drain();
        std::string s = Reads(keyboard, EnterCode);

        // Two taps of one key before a read are one press; taps of two keys are a press each.
        Tap(SDL_SCANCODE_UP);
        Tap(SDL_SCANCODE_UP);
        Tap(SDL_SCANCODE_SPACE);
        Drain();
        s += " | " + Reads(keyboard, UpCode);
        Tap(SDL_SCANCODE_SPACE);
        Drain();
        s += " | " + Reads(keyboard, SpaceCode);

        // A press still queued (the loop has not polled yet) counts as well: the watch sees it
        // when it is queued, and taking it from the queue does not count it again.
        Tap(SDL_SCANCODE_RETURN);
        s += " | " + Reads(keyboard, EnterCode);
        Drain();
        return s + " | " + Reads(keyboard, EnterCode);
    });
    EXPECT_EQ(seen, std::string(OnceInTheFirstRead) + " | " + OnceInTheFirstRead + " | " + OnceInTheFirstRead + " | " +
                        OnceInTheFirstRead + " | " + Never);
}

TEST_F(KeyLatchTest, PressesThatDoNotCount)
{
    const struct {
        const char* what;
        TKeyReading reading;
        bool injected;
        bool otherWindow;
        bool repeat;
    } cases[] = {
        {"a keyboard that reads the state alone", TKeyReading::StateOnly, false, false, false},
        {"a keyboard fed injected keys", TKeyReading::LatchPresses, true, false, false},
        {"a press in another window", TKeyReading::LatchPresses, false, true, false},
        {"an auto-repeat without its press", TKeyReading::LatchPresses, false, false, true},
    };
    for (const auto& c : cases) {
        TKeyboard keyboard;
        ASSERT_EQ(keyboard.Initialize(window, c.reading), 0);
        keyboard.UseInjectedState(c.injected);
        EXPECT_EQ(Focused([&] {
                      keyboard.Update();
                      Key(SDL_SCANCODE_RETURN, true, c.otherWindow ? Id() + 1000 : Id(), c.repeat);
                      Key(SDL_SCANCODE_RETURN, false, c.otherWindow ? Id() + 1000 : Id());
                      Drain();
                      return Reads(keyboard, EnterCode);
                  }),
                  Never)
            << c.what;
    }
    // An injected keyboard switched back reads no press latched meanwhile.
    TKeyboard keyboard;
    ASSERT_EQ(keyboard.Initialize(window, TKeyReading::LatchPresses), 0);
    EXPECT_EQ(Focused([&] {
                  keyboard.UseInjectedState(true);
                  Tap(SDL_SCANCODE_RETURN);
                  keyboard.Update();
                  keyboard.UseInjectedState(false);
                  return Reads(keyboard, EnterCode);
              }),
              Never);
}

TEST_F(KeyLatchTest, PasteIsAskedByCtrlVShiftInsertOrGuiV)
{
    const struct {
        const char* what;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        Uint16 mod;
        bool paste;
    } chords[] = {
        {"Ctrl+V", SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL, true},
        {"right Ctrl+V", SDL_SCANCODE_V, SDLK_v, KMOD_RCTRL, true},
        {"Shift+Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LSHIFT, true},
        {"GUI+V", SDL_SCANCODE_V, SDLK_v, KMOD_LGUI, true},
        {"Ctrl and the key where V is on a layout without Latin letters", SDL_SCANCODE_V, 0x43c, KMOD_LCTRL, true},
        {"Ctrl+V by its letter, where another key sits at V's place", SDL_SCANCODE_PERIOD, SDLK_v, KMOD_LCTRL, true},
        {"V alone", SDL_SCANCODE_V, SDLK_v, KMOD_NONE, false},
        {"Ctrl and the key at V's place that the layout calls K", SDL_SCANCODE_V, SDLK_k, KMOD_LCTRL, false},
        {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, false},
        {"AltGr+V (Ctrl and Alt)", SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL | KMOD_RALT, false},
        {"Insert alone", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, false},
        {"Ctrl+Shift+Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_LCTRL | KMOD_LSHIFT, false},
    };
    TKeyboard keyboard;
    ASSERT_EQ(keyboard.Initialize(window, TKeyReading::LatchPresses), 0);
    for (const auto& c : chords) {
        EXPECT_EQ(Focused([&] {
                      keyboard.Update();
                      SDL_Event e{};
                      e.type = SDL_KEYDOWN;
                      e.key.windowID = Id();
                      e.key.state = SDL_PRESSED;
                      e.key.keysym.scancode = c.scancode;
                      e.key.keysym.sym = c.sym;
                      e.key.keysym.mod = c.mod;
                      EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
                      e.type = SDL_KEYUP;
                      e.key.state = SDL_RELEASED;
                      EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
                      Drain();
                      std::string reads;
                      for (int i = 0; i < 3; ++i) {
                          keyboard.Update();
                          reads += keyboard.PasteAsked() ? 'V' : '.';
                      }
                      return reads;
                  }),
                  c.paste ? "V.." : "...")
            << c.what;
    }
}

TEST_F(KeyLatchTest, TheClipboardsTextIsReadWhateverItHolds)
{
    const std::string longText(10000, 'x');
    const struct {
        const char* what;
        std::string set;
        std::string read;
    } texts[] = {
        {"a code", "ABCD-EFGH-JKL", "ABCD-EFGH-JKL"},
        {"lines and letters beyond ASCII", "\xC5\xBC\xC3\xB3\xC5\x82w\r\nab\tc\n", "\xC5\xBC\xC3\xB3\xC5\x82w\r\nab\tc\n"},
        {"more than is read", longText, longText.substr(0, 4096)},
        {"nothing", "", ""},
    };
    for (const auto& t : texts) {
        ASSERT_EQ(SDL_SetClipboardText(t.set.c_str()), 0) << SDL_GetError();
        EXPECT_EQ(ClipboardText(), t.read) << t.what;
    }
    EXPECT_EQ(ClipboardText(3), "") << "after an empty text";
    ASSERT_EQ(SDL_SetClipboardText("12345"), 0);
    EXPECT_EQ(ClipboardText(3), "123");
}

// What a pass's reads give of the text typed: each read's pieces as "text@code", '|' between reads.
std::string TypedReads(TKeyboard& keyboard, int reads)
{
    std::string seen;
    for (int i = 0; i < reads; ++i) {
        keyboard.Update();
        seen += i ? "|" : "";
        for (const TKeyboard::TTyped& t : keyboard.Typed())
            seen += t.Text + "@" + std::to_string(t.Code) + " ";
    }
    return seen;
}

TEST_F(KeyLatchTest, TextTypedBetweenTwoReadsComesInOrderWithTheKeysThatTypedIt)
{
    TKeyboard keyboard;
    ASSERT_EQ(keyboard.Initialize(window, TKeyReading::LatchPresses), 0);
    const auto text = [&](const char* typed, Uint32 windowId) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", typed);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    // A key's press, then the text it types (as SDL queues them), then its release.
    const auto type = [&](SDL_Scancode sc, const char* typed, bool repeat = false) {
        Key(sc, true, Id(), repeat);
        text(typed, Id());
        if (!repeat)
            Key(sc, false, Id());
    };
    const std::string seen = Focused([&] {
        keyboard.Update();
        // Typed in full before one read, a key again and again, as after a stall; text that an
        // input method sends comes without a key.
        type(SDL_SCANCODE_M, "m");
        type(SDL_SCANCODE_2, "2");
        type(SDL_SCANCODE_M, "m");
        type(SDL_SCANCODE_M, "m");
        type(SDL_SCANCODE_A, "q"); // the layout's letter, whichever key types it
        text("\xC3\xA9", Id());
        Drain();
        std::string s = TypedReads(keyboard, 2);
        // A held key's auto-repeat types again; another window's text is not ours.
        Key(SDL_SCANCODE_MINUS, true, Id());
        text("-", Id());
        type(SDL_SCANCODE_MINUS, "-", true);
        Key(SDL_SCANCODE_MINUS, false, Id());
        text("x", Id() + 1000);
        Drain();
        s += " / " + TypedReads(keyboard, 1);
        // More than a read holds: the first MaxTypedBytes are kept, the rest dropped.
        for (size_t i = 0; i < TKeyboard::MaxTypedBytes + 10; ++i)
            text(i < TKeyboard::MaxTypedBytes ? "a" : "b", Id());
        Drain();
        keyboard.Update();
        std::string all;
        for (const TKeyboard::TTyped& t : keyboard.Typed())
            all += t.Text;
        return s + " / " + std::to_string(all.size()) + (all.find('b') == std::string::npos ? " a" : " b");
    });
    EXPECT_EQ(seen, "m@50 2@3 m@50 m@50 q@30 \xC3\xA9@0 | / -@12 -@12  / 256 a");
}

TEST_F(KeyLatchTest, AKeyboardGoneStopsWatching)
{
    // A watch left behind by a keyboard that is gone writes a later press into its memory. A
    // keyboard on the heap shows that only under ASan (the write lands in freed memory and
    // nothing reads it); one in storage of the test's own shows it in every build: its bytes
    // after the destructor must stay as they were, whatever key comes.
    alignas(TKeyboard) unsigned char storage[sizeof(TKeyboard)];
    auto* gone = new (storage) TKeyboard;
    ASSERT_EQ(gone->Initialize(window, TKeyReading::LatchPresses), 0);
    gone->~TKeyboard();
    unsigned char before[sizeof(TKeyboard)];
    std::memcpy(before, storage, sizeof before);
    Tap(SDL_SCANCODE_RETURN);
    Tap(SDL_SCANCODE_SPACE);
    Drain();
    EXPECT_EQ(std::memcmp(before, storage, sizeof before), 0) << "a press was written into a keyboard that is gone";

    // Keyboards made and gone one after another leave the next one reading as it should.
    for (int i = 0; i < 3; ++i) {
        auto keyboard = std::make_unique<TKeyboard>();
        ASSERT_EQ(keyboard->Initialize(window, TKeyReading::LatchPresses), 0);
        Tap(SDL_SCANCODE_RETURN);
    }
    Drain();
    TKeyboard keyboard;
    ASSERT_EQ(keyboard.Initialize(window, TKeyReading::LatchPresses), 0);
    EXPECT_EQ(Focused([&] {
                  keyboard.Update();
                  Tap(SDL_SCANCODE_SPACE);
                  return Reads(keyboard, SpaceCode);
              }),
              OnceInTheFirstRead);
}

// The pads, through the real path: a virtual pad's button changes as SDL reads the device
// when the message loop pumps events, several times between two of the game's reads.
class PadLatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(Pads.Initialize(nullptr, "", error)) << error;
        pads.push_back(std::make_unique<TVirtualPad>("Pad one"));
        pads.push_back(std::make_unique<TVirtualPad>("Pad two"));
        ASSERT_TRUE(pads[0]->Plugged() && pads[1]->Plugged()) << SDL_GetError();
        Pads.Update();
        ASSERT_TRUE(Pads.Connected(0) && Pads.Connected(1));
    }
    void TearDown() override
    {
        pads.clear();
        Pads.Shutdown();
        Pads.Update();
    }
    // A pass of the message loop: SDL reads the pads and the events are taken.
    static void Pump()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    // The reads of a pass for one player's button, and in `other` the same for the other player.
    static std::string Reads(int player, TPadButton button, std::string* other = nullptr)
    {
        std::string down[2], pressed[2];
        for (int i = 0; i < ReadsPerPass; ++i) {
            Pads.Update();
            for (int p = 0; p < 2; ++p) {
                down[p] += Pads.Down(p, button) ? 'D' : '.';
                pressed[p] += Pads.Pressed(p, button) ? 'P' : '.';
            }
        }
        if (other)
            *other = down[1 - player] + " " + pressed[1 - player];
        return down[player] + " " + pressed[player];
    }
    std::vector<std::unique_ptr<TVirtualPad>> pads;
};

TEST_F(PadLatchTest, AButtonTappedBetweenTwoReadsIsOnePressForItsPlayer)
{
    const struct {
        SDL_GameControllerButton button;
        TPadButton role;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, TPadButton::Up},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, TPadButton::Down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, TPadButton::Left},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, TPadButton::Right},
        {SDL_CONTROLLER_BUTTON_A, TPadButton::Tongue},         {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, TPadButton::Tongue},
        {SDL_CONTROLLER_BUTTON_START, TPadButton::Escape},
    };
    for (int player = 0; player < 2; ++player) {
        for (const auto& b : buttons) {
            pads[player]->Button(b.button, true);
            Pump();
            pads[player]->Button(b.button, false);
            Pump();
            std::string other;
            EXPECT_EQ(Reads(player, b.role, &other), OnceInTheFirstRead) << "player " << player << ", button " << b.button;
            EXPECT_EQ(other, Never) << "the other player, button " << b.button;
        }
    }
    // A button without a role, and the right stick, steer nothing however briefly pressed.
    pads[0]->Button(SDL_CONTROLLER_BUTTON_B, true);
    pads[0]->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    Pump();
    pads[0]->Button(SDL_CONTROLLER_BUTTON_B, false);
    pads[0]->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    Pump();
    Pads.Update();
    for (TPadButton role : {TPadButton::Up, TPadButton::Down, TPadButton::Left, TPadButton::Right, TPadButton::Tongue,
                            TPadButton::Escape})
        EXPECT_FALSE(Pads.Down(0, role));
}

TEST_F(PadLatchTest, AStickFlickedPastTheDeadZoneAndBackIsOnePress)
{
    const struct {
        SDL_GameControllerAxis axis;
        int value;
        TPadButton role; // none when `seen` is false
        bool seen;
    } flicks[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, TPadButton::Left, true},
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, TPadButton::Right, true},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, TPadButton::Up, true},
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, TPadButton::Down, true},
        {SDL_CONTROLLER_AXIS_LEFTX, -9000, TPadButton::Left, false}, // inside the dead zone
    };
    for (const auto& f : flicks) {
        pads[0]->Axis(f.axis, f.value);
        Pump();
        pads[0]->Axis(f.axis, 0);
        Pump();
        EXPECT_EQ(Reads(0, f.role), f.seen ? OnceInTheFirstRead : Never) << "axis " << f.axis << " at " << f.value;
    }
}

TEST_F(PadLatchTest, AHeldButtonReadsAsBeforeAndAPadUnpluggedLeavesNoPress)
{
    // Held across reads: pressed once, down while held, up at the first read after it is let go.
    pads[0]->Button(SDL_CONTROLLER_BUTTON_A, true);
    Pump();
    EXPECT_EQ(Reads(0, TPadButton::Tongue), "DDDDDDDD P.......");
    pads[0]->Button(SDL_CONTROLLER_BUTTON_A, false);
    Pump();
    EXPECT_EQ(Reads(0, TPadButton::Tongue), Never);

    // A tap and then the pad pulled out before the read: the player has no pad, and no press.
    pads[1]->Button(SDL_CONTROLLER_BUTTON_START, true);
    Pump();
    pads[1]->Button(SDL_CONTROLLER_BUTTON_START, false);
    Pump();
    pads[1]->Unplug();
    EXPECT_EQ(Reads(1, TPadButton::Escape), Never);
    EXPECT_FALSE(Pads.Connected(1));
}

} // namespace
