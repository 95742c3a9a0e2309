// The fingerprint's short game is played on the pond lent to it: the same hash every time, and
// the player's settings, hooks, game and effects are theirs again afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "flow/tick.h"
#include "online/fingerprint.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/pads.h"

namespace {

// Stands in for the player's side of the program: a counting effects sink, a start hook, a config
// and a sky go into the globals, the hash is taken twice, and afterwards the globals and both
// counters are compared with what was put in. Every override adds to one counter, so a single
// stray call of any kind shows.
class TCounting final : public TTickEffects {
public:
    void Sound(int, bool, int, double, double, double) override { ++Heard; }
    void StopSound(int) override { ++Heard; }
    void LevelStarted(int) override { ++Heard; }
    void ResultTable(const std::vector<TTxtLinia>&) override { ++Heard; }
    int Heard = 0;
};

TEST(Fingerprint, TheGameIsTheSameEachTimeAndThePlayersThingsComeBack)
{
    TConfig player("Quonbrel.cfg", "");
    // The read further down falls back to 0, so a lost value cannot pass for this 3.
    player.SetInteger("Game", "NumberOfFrogs", 3);
    TConfig* const configBefore = Config;
    TGra* const gameBefore = Gra;
    TNiebo* const skyBefore = Niebo;
    Config = &player;
    Niebo = new TNiebo();
    Gra = nullptr;
    TCounting effects;
    SetTickEffects(&effects);
    int started = 0;
    // The hook holds a reference to a local, so it has to be cleared before the test returns.
    GameHooks.Started = [&started](TGra&) { ++started; };

    const uint64_t first = TickFingerprintHash();
    const uint64_t second = TickFingerprintHash();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(Config, &player);
    EXPECT_EQ(player.GetInteger("Game", "NumberOfFrogs", 0), 3) << "the player's settings are untouched";
    EXPECT_EQ(Gra, nullptr);
    EXPECT_EQ(&TickEffects(), &effects);
    EXPECT_EQ(effects.Heard, 0) << "the fingerprint's game reached the player's effects";
    ASSERT_TRUE(GameHooks.Started);
    EXPECT_EQ(started, 0) << "the fingerprint's game reached the player's hooks";
    EXPECT_TRUE(Zaby.empty() && Muchy.empty() && Liscie.empty());

    GameHooks = TGameHooks{};
    SetTickEffects(nullptr);
    // Freed before the pointer is overwritten: the sky put back next was not made here.
    delete Niebo;
    Niebo = skyBefore;
    Gra = gameBefore;
    Config = configBefore;
}

} // namespace
