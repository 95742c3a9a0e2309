// The recordings of games that went apart, which the other side can bring about at will: each
// is written into the settings folder, and only the last ten of that name are kept there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "online/apart.h"
#include "platform/startoptions.h"
#include "shell/replay_file.h"

namespace {

namespace fs = std::filesystem;

TEST(ApartRecordings, TheLastTenAreKeptAndNothingElseIsTouched)
{
    const fs::path home = fs::temp_directory_path() / ("qb_apart_test_" + std::to_string(::getpid()));
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = before ? before : "";
    ::setenv("XDG_CONFIG_HOME", home.string().c_str(), 1);
    const fs::path folder = SettingsFolder();
    fs::create_directories(folder);
    // Twelve older recordings, and files of other names (one of them a folder) beside them.
    std::set<std::string> older;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "apart-200001" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + "-120000.qbr";
        std::ofstream(folder / name) << "old";
        older.insert(name);
    }
    const std::set<std::string> others = {"apart-notes.txt", "apart-1.qbr", "my-apart-20000101-120000.qbr",
                                          "apart-20000101-120000.qbr.part", "Quonbrel.cfg", "apart-2000010x-120000.qbr"};
    for (const std::string& name : others)
        std::ofstream(folder / name) << "keep";
    fs::create_directories(folder / "apart-19990101-120000.qbr");

    TReplay replay;
    replay.ProgramVersion = "1.0.0";
    replay.Settings.Frogs = {{0, 0}, {1, 1}};
    replay.Actions[0] = 0;
    replay.Ticks = 1;
    const std::string written = WriteApartRecording(replay);
    ASSERT_FALSE(written.empty());

    std::set<std::string> apart, rest;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        (others.count(name) || e.is_directory() ? rest : apart).insert(name);
    }
    // The new one and the nine newest before it; the three oldest are gone.
    std::set<std::string> kept(std::next(older.begin(), 3), older.end());
    kept.insert(fs::path(written).filename().string());
    EXPECT_EQ(apart, kept);
    std::set<std::string> untouched = others;
    untouched.insert("apart-19990101-120000.qbr");
    EXPECT_EQ(rest, untouched);
    TReplay back;
    EXPECT_EQ(ReadReplayFile(written, back).Error, TReplayError::None) << "the new recording is readable";

    if (before)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(home);
}

} // namespace
