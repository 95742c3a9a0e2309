// A game's life in the session that owns it, played by the local session in the headless
// program: a game with settings of its own (as a network game or a replay is begun) borrows a
// store, and what it borrowed goes back as it should, however the game ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/config.h"
#include "flow/game.h"
#include "shell/play_helpers.h"
#include "shell/replay_file.h"
#include "shell/session.h"
#include "shell/shell.h"

namespace {

namespace fs = std::filesystem;

constexpr int EscapeKey = 1;
constexpr int LeftKey = 203;

class GameOwnStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("qb_session_own_store_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        delete Config;
        Config = new TConfig("Quonbrel.cfg", folder_.string() + "/");
        user_ = Config;
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
        ASSERT_TRUE(StartUpHeadless(false));
    }
    void TearDown() override
    {
        EndGame(false);
        Inp.ReleaseAllInjected();
        Inp.UseInjectedState(false);
        delete Config;
        Config = nullptr;
        fs::remove_all(folder_);
    }
    static TGameStart HostsGame()
    {
        TReplaySettings settings;
        settings.Frogs = {{0, 0}, {1, 1}, {3, 2}};
        settings.StartingLevel = 2;
        settings.WorldWidth = 640;
        TGameStart start;
        start.Settings = settings;
        start.Seed = 5;
        start.KeepVolumes = true;
        return start;
    }
    static void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            ProcessTick();
    }
    fs::path folder_;
    TConfig* user_ = nullptr;
};

TEST_F(GameOwnStoreTest, TheVolumeChangedInTheInGameMenuIsThePlayersAfterTheGameAndNoOtherIsWritten)
{
    // The player's file has a sound volume and no music volume.
    user_->SetInteger("Sound", "SoundVolume", 20);
    BeginGame(HostsGame());
    ASSERT_NE(Config, user_) << "the game reads a store of its own";
    Ticks(10);
    // Escape opens the in-game menu on SOUND VOLUME; Left turns it down, twice.
    TapKey(EscapeKey, Ticks);
    ASSERT_TRUE(Gra && !Gra->Running) << "the in-game menu holds the game";
    TapKey(LeftKey, Ticks, 2);
    EXPECT_EQ(Config->GetInteger("Sound", "SoundVolume", -1), 16) << "the game's menu turned its volume down";
    EXPECT_EQ(user_->GetInteger("Sound", "SoundVolume", -1), 20) << "the player's store waits for the game's end";
    EndGame(false);
    ASSERT_EQ(Config, user_);
    EXPECT_EQ(user_->GetInteger("Sound", "SoundVolume", -1), 16) << "the volume changed in the game is the player's";
    EXPECT_EQ(user_->GetInteger("Sound", "MusicVolume", -1), -1) << "a volume the game did not change is not written";
}

TEST_F(GameOwnStoreTest, AGameMadeOnTopOfAnotherWithoutBeginGameGivesTheOldOnesStoreBackFirst)
{
    BeginGame(HostsGame());
    const uint32_t first = RunningGame();
    ASSERT_NE(Config, user_);
    // As the menus without their hooks, or a test, make a game: the old one's object goes and
    // a new one is made in its place, with no EndGame between.
    delete Gra;
    Gra = new TGra();
    Gra->NewGame(2);
    EXPECT_EQ(Config, user_) << "the new game reads the player's store, not the old game's";
    EXPECT_EQ(PlayerStore(), user_);
    EXPECT_GT(RunningGame(), first);
}

} // namespace
