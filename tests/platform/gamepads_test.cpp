#include "platform/gamepads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/virtual_pad.h"

namespace {

constexpr TPadButton AllButtons[] = {TPadButton::Up,    TPadButton::Down,   TPadButton::Left,
                                     TPadButton::Right, TPadButton::Tongue, TPadButton::Escape};

class GamepadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(Pads.Initialize(nullptr, "", error)) << error;
        Pads.Update();
    }
    void TearDown() override
    {
        pads.clear();
        Pads.Shutdown();
        Pads.Update();
    }
    TVirtualPad& Plug()
    {
        pads.push_back(std::make_unique<TVirtualPad>());
        EXPECT_TRUE(pads.back()->Plugged()) << SDL_GetError();
        return *pads.back();
    }
    // The buttons of a player that read as down, as a string of U D L R T E.
    static std::string Held(int player)
    {
        std::string s;
        for (TPadButton b : AllButtons)
            if (Pads.Down(player, b))
                s += "UDLRTE"[static_cast<int>(b)];
        return s;
    }
    std::vector<std::unique_ptr<TVirtualPad>> pads;
};

TEST_F(GamepadsTest, ButtonsAndTheLeftStickGiveTheDirectionsTongueAndEscape)
{
    TVirtualPad& pad = Plug();
    Pads.Update();
    ASSERT_TRUE(Pads.Connected(0));
    EXPECT_EQ(Held(0), "");

    const struct {
        SDL_GameControllerButton button;
        const char* held;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "U"},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "D"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "L"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "R"},
        {SDL_CONTROLLER_BUTTON_A, "T"},         {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "T"},
        {SDL_CONTROLLER_BUTTON_START, "E"},     {SDL_CONTROLLER_BUTTON_B, ""},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ""},
    };
    for (const auto& c : buttons) {
        pad.Button(c.button, true);
        Pads.Update();
        EXPECT_EQ(Held(0), c.held) << "button " << c.button;
        pad.Button(c.button, false);
        Pads.Update();
        EXPECT_EQ(Held(0), "");
    }

    const struct {
        int x, y;
        const char* held;
    } sticks[] = {
        {0, -32768, "U"}, {0, 32767, "D"}, {-32768, 0, "L"}, {32767, 0, "R"}, {-20000, -20000, "UL"},
        {9000, -9000, ""}, // inside the dead zone of about 30 %
        {11000, 0, "R"},   {0, -11000, "U"},
    };
    for (const auto& c : sticks) {
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, c.x);
        pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, c.y);
        Pads.Update();
        EXPECT_EQ(Held(0), c.held) << c.x << ", " << c.y;
    }
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767); // the right stick steers nothing
    Pads.Update();
    EXPECT_EQ(Held(0), "");
}

TEST_F(GamepadsTest, PressedIsTheFirstReadDownAndHoldingDoesNotRepeat)
{
    TVirtualPad& pad = Plug();
    Pads.Update();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    Pads.Update();
    EXPECT_TRUE(Pads.Pressed(0, TPadButton::Tongue));
    Pads.Update();
    EXPECT_TRUE(Pads.Down(0, TPadButton::Tongue));
    EXPECT_FALSE(Pads.Pressed(0, TPadButton::Tongue));
    // The second button of the tongue while the first is held: still one held tongue.
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    Pads.Update();
    EXPECT_FALSE(Pads.Pressed(0, TPadButton::Tongue));
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    Pads.Update();
    EXPECT_FALSE(Pads.Down(0, TPadButton::Tongue));
    pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    Pads.Update();
    EXPECT_TRUE(Pads.Pressed(0, TPadButton::Tongue));
}

TEST_F(GamepadsTest, PadsKeepTheirPlayersWhilePluggedAndAFreedPlayerTakesTheNext)
{
    TVirtualPad& first = Plug();
    TVirtualPad& second = Plug();
    TVirtualPad& third = Plug();
    Pads.Update();
    ASSERT_TRUE(Pads.Connected(0));
    ASSERT_TRUE(Pads.Connected(1));
    first.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    second.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    third.Button(SDL_CONTROLLER_BUTTON_START, true);
    Pads.Update();
    EXPECT_EQ(Held(0), "L");
    EXPECT_EQ(Held(1), "R") << "the third pad waits for a free player";

    // Unplugging the first pad releases player 1 at once and gives no press.
    first.Unplug();
    Pads.Update();
    EXPECT_EQ(Held(1), "R") << "player 2 keeps its pad";
    // Player 1 is free now: the waiting pad takes it, its held Start not a press in that read.
    if (Pads.Connected(0)) {
        EXPECT_EQ(Held(0), "E");
    } else {
        EXPECT_EQ(Held(0), "");
        Pads.Update();
        EXPECT_EQ(Held(0), "E");
    }
    second.Unplug();
    Pads.Update();
    EXPECT_FALSE(Pads.Connected(1));
    EXPECT_EQ(Held(1), "");
    for (TPadButton b : AllButtons)
        EXPECT_FALSE(Pads.Pressed(1, b));
}

// A pad that comes back steers the player it steered before, told by its identity, whatever
// the order in which pads return; a pad never seen takes a player nobody left, else any free one.
TEST_F(GamepadsTest, APadThatComesBackSteersItsPlayerAgain)
{
    auto a = std::make_unique<TVirtualPad>("Pad A");
    auto b = std::make_unique<TVirtualPad>("Pad B");
    Pads.Update();
    ASSERT_TRUE(Pads.Connected(0) && Pads.Connected(1));
    // Which player each pad steers, by holding its Start.
    const auto playerOf = [](TVirtualPad& pad) {
        pad.Button(SDL_CONTROLLER_BUTTON_START, true);
        Pads.Update();
        const int player = Pads.Down(0, TPadButton::Escape) ? 0 : Pads.Down(1, TPadButton::Escape) ? 1 : -1;
        pad.Button(SDL_CONTROLLER_BUTTON_START, false);
        Pads.Update();
        return player;
    };
    ASSERT_EQ(playerOf(*a), 0);
    ASSERT_EQ(playerOf(*b), 1);

    // Alone: A out and back.
    a.reset();
    Pads.Update();
    a = std::make_unique<TVirtualPad>("Pad A");
    Pads.Update();
    EXPECT_EQ(playerOf(*a), 0);

    // Both out at once, back in the other order: B first, in a read of its own.
    a.reset();
    b.reset();
    Pads.Update();
    EXPECT_FALSE(Pads.Connected(0) || Pads.Connected(1));
    b = std::make_unique<TVirtualPad>("Pad B");
    Pads.Update();
    EXPECT_EQ(playerOf(*b), 1);
    a = std::make_unique<TVirtualPad>("Pad A");
    Pads.Update();
    EXPECT_EQ(playerOf(*a), 0);

    // Both out, back in the other order within one read.
    a.reset();
    b.reset();
    Pads.Update();
    b = std::make_unique<TVirtualPad>("Pad B");
    a = std::make_unique<TVirtualPad>("Pad A");
    Pads.Update();
    EXPECT_EQ(playerOf(*a), 0);
    EXPECT_EQ(playerOf(*b), 1);

    // A new pad in A's absence takes player 1: nobody is kept out by a pad that may not return.
    a.reset();
    Pads.Update();
    auto c = std::make_unique<TVirtualPad>("Pad C");
    Pads.Update();
    EXPECT_EQ(playerOf(*c), 0);
    EXPECT_EQ(playerOf(*b), 1);
}

TEST(GamepadMappings, FromTheSettingsFolderAndTheEnvironment)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qbpads_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // A plain joystick that SDL knows no layout for; SDL looks up mappings of devices that
    // name a vendor and a product.
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    d.naxes = 2;
    d.nbuttons = 4;
    d.name = "Plain stick";
    d.vendor_id = 0x1209;
    d.product_id = 1;
    const auto attach = [&d](SDL_Joystick*& joystick) {
        const int index = SDL_JoystickAttachVirtualEx(&d);
        joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        return index;
    };
    // Its GUID, for the mapping line.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    SDL_Joystick* joystick = nullptr;
    int index = attach(joystick);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    const std::string mapping = std::string(guid) + ",Plain stick,a:b2,start:b3,dpup:b0,leftx:a0,lefty:a1,platform:Linux,";

    for (bool fromFile : {true, false}) {
        std::filesystem::remove(folder / "gamecontrollerdb.txt");
        if (fromFile)
            std::ofstream(folder / "gamecontrollerdb.txt") << "# pads of our own\n" << mapping << "\n";
        else
            setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
        std::string error;
        ASSERT_TRUE(Pads.Initialize(nullptr, folder.string() + "/", error)) << error;
        index = attach(joystick);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        Pads.Update();
        EXPECT_TRUE(Pads.Connected(0)) << (fromFile ? "from the file" : "from the environment");
        SDL_JoystickSetVirtualButton(joystick, 2, 1);
        Pads.Update();
        EXPECT_TRUE(Pads.Down(0, TPadButton::Tongue));
        SDL_JoystickClose(joystick);
        SDL_JoystickDetachVirtual(index);
        Pads.Shutdown();
        unsetenv("SDL_GAMECONTROLLERCONFIG");
    }

    // A file too large to be a mapping list, or one SDL cannot read, is told, and the pads
    // run all the same.
    std::filesystem::remove(folder / "gamecontrollerdb.txt");
    std::ofstream(folder / "gamecontrollerdb.txt") << mapping << "\n";
    std::filesystem::resize_file(folder / "gamecontrollerdb.txt", (uint64_t(4) << 20) + 1);
    {
        std::string error;
        EXPECT_FALSE(Pads.Initialize(nullptr, folder.string() + "/", error));
        EXPECT_NE(error.find("gamecontrollerdb.txt: larger than 4 MiB"), std::string::npos) << error;
        Pads.Update();
        Pads.Shutdown();
    }
    std::filesystem::remove(folder / "gamecontrollerdb.txt");
    std::filesystem::create_directory(folder / "gamecontrollerdb.txt");
    std::string error;
    EXPECT_FALSE(Pads.Initialize(nullptr, folder.string() + "/", error));
    EXPECT_NE(error.find("gamecontrollerdb.txt"), std::string::npos) << error;
    Pads.Update();
    Pads.Shutdown();
    std::filesystem::remove_all(folder);
}

} // namespace
