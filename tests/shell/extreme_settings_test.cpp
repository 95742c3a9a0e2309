// A hand-edited settings file with the same extreme number in every option of every group
// (the fuzzer's seeds of that kind): every menu screen is drawn for real, a level is started
// and played for a few seconds, the game is aborted and the program left by EXIT, all through
// the process tick and key presses. Nothing may hang, and (in the sanitizer build) no number
// may overflow; options nobody changed keep the values they were read with.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "graphics/textures.h"
#include "menus/menus.h"
#include "platform/app.h"
#include "platform/keyboard.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/shell.h"
#include "world/control.h"
#include "world/frogs.h"
#include "world/helpers.h"

#include "play_helpers.h"
#include "build_paths.h"

namespace {

enum Key { Escape = 1, Up = 200, Down = 208, Left = 203, Right = 205, Select = 157 };

struct TCase {
    const char* File;
    int Frogs, Level, Volume;
};

class ExtremeSettings : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qbextremeXXXXXX";
        folder_ = mkdtemp(tmpl);
        std::filesystem::current_path(std::filesystem::path(QB_DATA_DIR).parent_path());
        std::filesystem::copy_file(std::filesystem::path(QB_SOURCE_DIR) / "fuzz/seeds/config" / GetParam().File,
                                   folder_ + "/Quonbrel.cfg");
        SetMessageHandler([this](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
            messages_.push_back(caption + ": " + text);
            return TMsgResult::Ok;
        });
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        ASSERT_TRUE(Config->Load());

        ASSERT_NO_FATAL_FAILURE(game_.Open("extreme", 800, 600, 2028, messages_));
        // No stored key is one a keyboard gives: every action is left without a key. The
        // built-in keys then drive the screens below.
        for (const auto& column : KeyBindings)
            for (const int32_t code : column)
                EXPECT_EQ(code, 0);
        SetDefaultKeys();
        SetCloseHandler([this] {
            ++closes_;
            Config->Save();
        });
    }

    void TearDown() override
    {
        SetCloseHandler(nullptr);
        game_.Close();
        delete Config;
        Config = nullptr;
        SetMessageHandler(nullptr);
        std::filesystem::remove_all(folder_);
    }

    // Every tenth tick is drawn as well (all of them would make a slow test in the
    // sanitizer build).
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            ProcessTick();
            if (TickCount % 10 == 0) {
                RenderFrame(800, 600);
                game_.Window().Swap();
            }
        }
    }

    void Tap(int key, int times = 1) { TapKey(key, [this](int n) { Tick(n); }, times); }

    // How many colours the picture on screen holds: a drawn scene has dozens.
    size_t Colours()
    {
        RenderFrame(800, 600);
        glFinish();
        std::vector<unsigned char> px(800 * 600 * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        game_.Window().Swap();
        std::set<unsigned> colours;
        for (size_t i = 0; i < px.size(); i += 4)
            colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
        return colours.size();
    }

    std::string folder_;
    std::vector<std::string> messages_;
    TDrawnGame game_;
    int closes_ = 0;
};

TEST_P(ExtremeSettings, EveryScreenAndALevelPlayWithinTheRanges)
{
    const TCase& c = GetParam();
    TConfig before("Quonbrel.cfg", folder_ + "/");
    ASSERT_TRUE(before.Load());
    Tick(30);
    ASSERT_EQ(Winieta->Screen, 0);
    EXPECT_GT(Colours(), 20u) << "title";

    Tap(Down, 2);
    Tap(Select);
    ASSERT_EQ(Winieta->Screen, 1);
    EXPECT_EQ(MenuLastItem[1], 2 * c.Frogs);
    Tap(Down, 2 * c.Frogs); // through every line to RETURN TO MENU
    EXPECT_EQ(Winieta->Item, 2 * c.Frogs);
    EXPECT_GT(Colours(), 20u) << "frogs settings";
    Tap(Select);
    ASSERT_EQ(Winieta->Screen, 0);

    Tap(Down, 2);
    Tap(Select);
    ASSERT_EQ(Winieta->Screen, 2);
    EXPECT_GT(Colours(), 20u) << "options";
    Tap(Left);
    EXPECT_EQ(Config->GetInteger("Sound", "SoundVolume", -99), std::max(c.Volume - 2, 0));
    Tap(Down, 3);
    Tap(Select);
    ASSERT_EQ(Winieta->Screen, 0);

    Tap(Up, 4);
    Tap(Select);
    ASSERT_NE(Gra, nullptr);
    EXPECT_EQ(Gra->FrogCount, c.Frogs);
    EXPECT_EQ(Gra->Level, c.Level);
    for (const TFrogSlot& slot : Gra->Slots)
        EXPECT_TRUE(slot.AILevel >= 0 && slot.AILevel <= 2);
    Tick(240);
    ASSERT_TRUE(Gra->Running);
    EXPECT_EQ(Zaby.size(), static_cast<size_t>(c.Frogs));
    EXPECT_GT(Colours(), 20u) << "level";

    Tap(Escape);
    ASSERT_EQ(Winieta->Screen, 3);
    EXPECT_GT(Colours(), 20u) << "in-game menu";
    Tap(Down, 3);
    Tap(Select);
    EXPECT_EQ(Gra, nullptr);
    Tap(Up);
    Tap(Select);
    EXPECT_EQ(closes_, 1);
    EXPECT_TRUE(messages_.empty()) << (messages_.empty() ? "" : messages_[0]);

    // Saved on EXIT: only the sound volume and the starting level were changed.
    TConfig after("Quonbrel.cfg", folder_ + "/");
    ASSERT_TRUE(after.Load());
    EXPECT_EQ(after.GetInteger("Game", "StartingLevel", -99), c.Level);
    for (const auto& group : before.Groups)
        for (const auto& option : group->Options) {
            if (option->Name == "SoundVolume" || option->Name == "StartingLevel")
                continue;
            if (const auto* was = dynamic_cast<const TOptionInteger*>(option.get())) {
                EXPECT_EQ(after.GetInteger(group->Name, option->Name, -99), was->Value) << option->Name;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(HandEdited, ExtremeSettings,
                         ::testing::Values(TCase{"extreme_int_min.cfg", 1, 1, 0}, TCase{"extreme_int_max.cfg", 6, 39, 25},
                                           TCase{"extreme_minus_one.cfg", 1, 1, 0},
                                           TCase{"extreme_ten_to_12.cfg", 1, 1, 0}),
                         [](const auto& info) {
                             std::string name = info.param.File;
                             name = name.substr(8, name.size() - 12);
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             return name;
                         });

} // namespace
