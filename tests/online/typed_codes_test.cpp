// The two fields that take a code, fed through the real path (SDL's key and text events for the
// game's window, the keyboard's one read per tick): a code typed in full before one read, as
// when the machine stalls, arrives whole and in order, its repeated characters included.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "net/enet_transport.h"
#include "net/invite_code.h"
#include "online/internet.h"
#include "online/join_screen.h"
#include "online/run.h"
#include "platform/keyboard.h"
#include "world/control.h"

namespace {

// The game's keyboard reads one window for the whole program, which therefore stays open.
SDL_Window* GameWindow()
{
    static SDL_Window* window = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return static_cast<SDL_Window*>(nullptr);
        SDL_Window* w = SDL_CreateWindow("typed codes", 0, 0, 320, 240, 0);
        if (w && Inp.Initialize(w, TKeyReading::LatchPresses) != 0)
            return static_cast<SDL_Window*>(nullptr);
        return w;
    }();
    return window;
}

void Drain()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
}

// Without a window manager the focus is ours once asked for; the answer takes a moment.
bool TakeFocus(SDL_Window* window)
{
    for (int i = 0; i < 500 && SDL_GetKeyboardFocus() != window; ++i) {
        if (i % 50 == 0)
            SDL_SetWindowInputFocus(window);
        Drain();
        SDL_Delay(10);
    }
    return SDL_GetKeyboardFocus() == window;
}

SDL_Scancode KeyOf(char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
    if (c >= '1' && c <= '9')
        return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
    return c == '0' ? SDL_SCANCODE_0 : SDL_SCANCODE_MINUS;
}

// Each character's press, its text and its release, queued as SDL queues a typist's keys, all
// before the keyboard is read once.
void TypeAndRead(SDL_Window* window, const std::string& text)
{
    const Uint32 id = SDL_GetWindowID(window);
    for (const char c : text) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = KeyOf(c);
        SDL_PushEvent(&e);
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.windowID = id;
        t.text.text[0] = c;
        SDL_PushEvent(&t);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    Drain();
    Inp.Update();
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(TypedCodes, ACodeTypedBeforeOneReadArrivesWholeOnBothFields)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "needs an X server";
    SDL_Window* window = GameWindow();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_TRUE(TakeFocus(window)) << "the window did not get the keyboard focus";
    Inp.UseInjectedState(false);
    SetDefaultKeys();
    Inp.Update();

    // A window another test program shows on the same X server may take the focus away: a try
    // counts when the focus was held throughout.
    const auto focused = [window](const auto& attempt) {
        for (int i = 0; i < 5; ++i) {
            if (!TakeFocus(window))
                continue;
            attempt();
            if (SDL_GetKeyboardFocus() == window)
                return true;
        }
        return false;
    };

    // The join screen's address: letters and digits mixed, a letter twice in a row.
    std::string address;
    ASSERT_TRUE(focused([&] {
        Inp.Update();
        TJoinScreen screen("");
        TypeAndRead(window, "2gb3taymmqj");
        screen.Tick();
        address = screen.Entry().Typed();
    }));
    EXPECT_EQ(address, "2gb3taymmqj");

    // The host's LET IN BY CODE: a joiner's answer code, dashes and all, with a symbol twice in
    // a row; scrambled or short of one, it would be refused. (The address is one of those kept
    // for documentation; the run ends before it would send there.)
    uint16_t port = 40000;
    std::string code;
    for (; code.empty(); ++port) {
        const std::string c = EncodeCode({0xC0000201, port, TCodeKind::Answer});
        for (size_t i = 1; i < c.size() && code.empty(); ++i)
            if (c[i] == c[i - 1] && c[i] != '-')
                code = c;
    }
    const std::string letting = "LET IN BY CODE: LETTING IN 192.0.2.1:" + std::to_string(port - 1);
    std::string field;
    ASSERT_TRUE(focused([&] {
        Inp.Update();
        std::string error;
        TEnetOptions enet;
        enet.Bind = "127.0.0.1";
        std::unique_ptr<TEnetTransport> transport = TEnetTransport::Host(0, enet, error);
        ASSERT_NE(transport, nullptr) << error;
        TNetRunSetup setup;
        setup.Host = setup.Options.Host = true;
        setup.Options.NoPortMapping = true;
        setup.Options.Stun = "none";
        TEnetTransport& link = *transport;
        std::unique_ptr<TNetReach> internet = TInternet::ForHost(link, setup.Options, nullptr);
        TNetRun run(link, std::move(transport), std::move(internet), std::move(setup));
        run.Tick(); // the host tells its (unknown) address, and the field shows
        TypeAndRead(window, Lower(code));
        run.Tick();
        const std::vector<std::string> lines = run.TitleLines();
        field = lines.empty() ? "no lines" : lines.back();
        run.Leave();
    }));
    EXPECT_NE(field.find(letting), std::string::npos) << code << " gave " << field;
}

} // namespace
