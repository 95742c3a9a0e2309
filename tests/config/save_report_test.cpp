// A save that fails for a moment (a file another program holds) is tried again; one that keeps
// failing is told on standard error and in a box, with the file and the reason.
#include "config/helpers.h"
#include "platform/msgbox.h"
#include "platform/settings_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using cfgtest::ReadFile;
using cfgtest::TempDir;
using cfgtest::WriteFile;

namespace fs = std::filesystem;

namespace {

// The settings file's place is taken by a folder: the finished file cannot be moved there,
// whoever runs the test, until the folder goes (as a held file is let go).
struct HeldFile {
    TempDir dir;
    TConfig config{"Quonbrel.cfg", dir.Path};
    HeldFile()
    {
        config.SetInteger("Game", "NumberOfFrogs", 4);
        fs::create_directory(dir.Path + "Quonbrel.cfg");
        WriteFile(dir.Path + "Quonbrel.cfg/inside", "held");
    }
    void LetGo() { fs::remove_all(dir.Path + "Quonbrel.cfg"); }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

struct Box {
    std::string caption, text;
};

} // namespace

TEST(ConfigSaveRetry, TriesAgainUntilTheFileIsLetGo)
{
    // Let go during the wait after the first, second or fourth failure; never let go.
    const struct {
        int letGoAtWait; // 0: never
        std::vector<int> waits;
        bool saved;
    } cases[] = {
        {1, {50}, true},
        {2, {50, 100}, true},
        {4, {50, 100, 200, 400}, true},
        {0, {50, 100, 200, 400}, false},
    };
    for (const auto& c : cases) {
        HeldFile held;
        std::vector<int> waits;
        const bool saved = SaveRetrying(held.config, [&](int ms) {
            waits.push_back(ms);
            if (static_cast<int>(waits.size()) == c.letGoAtWait)
                held.LetGo();
        });
        EXPECT_EQ(saved, c.saved) << c.letGoAtWait;
        EXPECT_EQ(waits, c.waits) << c.letGoAtWait;
        EXPECT_EQ(held.Files(), std::vector<std::string>{"Quonbrel.cfg"}) << "no temporary file stays";
        if (c.saved) {
            EXPECT_EQ(held.config.SaveError(), "");
            TConfig reread("Quonbrel.cfg", held.dir.Path);
            ASSERT_TRUE(reread.Load());
            EXPECT_EQ(reread.GetInteger("Game", "NumberOfFrogs", 0), 4);
        } else {
            EXPECT_EQ(held.config.SaveError(), "Is a directory");
            EXPECT_EQ(ReadFile(held.dir.Path + "Quonbrel.cfg/inside"), "held");
        }
    }
}

TEST(ConfigSaveRetry, ASaveThatKeepsFailingIsToldWithTheFileAndTheReason)
{
    std::vector<Box> boxes;
    SetMessageHandler([&](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon icon) {
        EXPECT_EQ(icon, TMsgIcon::Error);
        boxes.push_back({caption, text});
        return TMsgResult::Ok;
    });
    HeldFile held;
    const std::string what = "cannot save the settings to " + held.dir.Path + "Quonbrel.cfg: Is a directory";

    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveSettingsOrSay(held.config, "Konfig"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Konfig: " + what + "\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Settings");
    EXPECT_EQ(boxes[0].text, what);

    // A program with no window says it on standard error alone.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveSettingsOrSay(held.config, "qbgame", TSaveReport::ErrorOnly));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "qbgame: " + what + "\n");
    EXPECT_EQ(boxes.size(), 1u);

    // A save that works says nothing.
    held.LetGo();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SaveSettingsOrSay(held.config, "qbgame"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(boxes.size(), 1u);
    SetMessageHandler(nullptr);
}
