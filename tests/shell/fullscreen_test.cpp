// The whole start-up and message loop on the X server, full screen in the display's own mode,
// with the display accepting that mode or turning it down only when the window appears. Each
// run is a program of its own (a child process): the start-up happens once per process.
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/app.h"
#include "platform/display.h"
#include "platform/displaymodes.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/options.h"
#include "build_paths.h"

namespace {

namespace fs = std::filesystem;

const char* const Question =
    "The requested fullscreen mode is not supported by\nyour video card. Use windowed mode instead?";

// Starts the game full screen in w x h, draws at most one frame and closes the window; then
// prints what happened on one line (held: the mode was in force at the first frame) and ends
// the process. `leave`: Alt+Enter after the first frame, a few more frames, then the close.
[[noreturn]] void PlayFullscreen(int w, int h, bool refuse, TMsgResult answer, bool leave = false)
{
    const fs::path dir = fs::path(QB_BINARY_DIR) / ("fullscreen_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path settings = dir / "Quonbrel.cfg";
    std::ofstream(settings) << "<Graphics>\r\n <Fullscreen type=\"Boolean\">1</Fullscreen>\r\n <resx type=\"Integer\">"
                            << w << "</resx>\r\n <resy type=\"Integer\">" << h << "</resy>\r\n</Graphics>\r\n";
    const auto old = fs::last_write_time(settings) - std::chrono::hours(24);
    fs::last_write_time(settings, old);
    GameOptions.ConfigFile = settings.string();
    GameOptions.NoSound = true;

    std::string asked;
    bool questionText = true;
    SetMessageHandler([&](const std::string& caption, const std::string& text, TMsgButtons buttons, TMsgIcon) {
        asked += "/" + caption;
        if (caption != "Drevla GL")
            return TMsgResult::Ok;
        questionText = questionText && text == Question && buttons == TMsgButtons::YesNo;
        return answer;
    });
    RefuseFullscreenAtShow(refuse);
    std::string why;
    if (!OpenDisplay(why)) {
        std::fprintf(stderr, "no display: %s\n", why.c_str());
        std::exit(2);
    }
    SetCloseHandler([] { Form1->Close(); });
    CreateAndStartUp();
    int frames = 0;
    bool held = false;
    const auto render = Form1->tmr.OnRender;
    Form1->tmr.OnRender = [&] {
        render();
        ++frames;
        if (frames == 1)
            held = Form1->Window.FullscreenHeld();
        if (leave && frames == 1)
            Form1->ToggleFullscreen();
        if (!leave || frames == 10)
            RequestMainWindowClose();
    };
    // The window draws whether or not it has the focus: other tests' windows on the same X
    // server may hold or take it, and what is checked here is the mode, not the focus.
    TMessageLoopEvents events = MainWindowEvents();
    events.Activate = [] {};
    events.Deactivate = [] {};
    Form1->tmr.AppActivated();
    RunMessageLoop(Form1->Window, Form1->tmr, events);

    int cw = 0, ch = 0;
    Form1->Window.ClientSize(cw, ch);
    const bool saved = fs::last_write_time(settings) != old;
    fs::remove_all(dir);
    std::fprintf(stderr, "asked=%s text=%d full=%d held=%d client=%dx%d frames=%d saved=%d\n", asked.c_str(),
                 questionText ? 1 : 0, IsFullscreen ? 1 : 0, held ? 1 : 0, cw, ch,
                 frames, saved ? 1 : 0);
    std::exit(0);
}

class FullscreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "needs an X server";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::string why;
        ASSERT_TRUE(OpenDisplay(why)) << why;
        const std::vector<TDisplayMode> modes = PrimaryDisplayModes();
        ASSERT_FALSE(modes.empty());
        w = modes[0].Width;
        h = modes[0].Height;
        size = std::to_string(w) + "x" + std::to_string(h);
    }
    int w = 0, h = 0;
    std::string size;
};

TEST_F(FullscreenTest, KeptTurnedDownAndLeftModes)
{
    struct Case {
        const char* what;
        bool refuse;
        TMsgResult answer;
        bool leave;
        std::string outcome;
    };
    const Case cases[] = {
        {"a mode the display keeps asks nothing", false, TMsgResult::No, false,
         "asked= text=1 full=1 held=1 client=" + size + " frames=1 saved=1"},
        // Alt+Enter out of the mode gives the window back the size it had before the mode:
        // the 800 x 600 it was made with.
        {"leaving the mode gives back the window's size", false, TMsgResult::No, true,
         "asked= text=1 full=0 held=1 client=800x600 frames=10 saved=1"},
        {"a mode turned down at show asks, and yes gives a window", true, TMsgResult::Yes, false,
         "asked=/Drevla GL text=1 full=0 held=0 client=" + size + " frames=1 saved=1"},
        {"a mode turned down at show asks, and no ends before any frame without saving", true, TMsgResult::No,
         false, "asked=/Drevla GL/ERROR text=1 full=1 held=0 client=[0-9]+x[0-9]+ frames=0 saved=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(PlayFullscreen(w, h, c.refuse, c.answer, c.leave), ::testing::ExitedWithCode(0), c.outcome);
    }
}

} // namespace
