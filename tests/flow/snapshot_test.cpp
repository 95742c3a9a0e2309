// Snapshots: a pond saved, played on, put back and played again with the same keys goes the
// same way, tick for tick, in scenes that stress what a snapshot must hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flow/flow_fixture.h"
#include "flow/snapshot.h"
#include "flow/state_hash.h"
#include "flow/tick.h"

namespace {

// Both human frogs' actions by tick: hops, turns, held jumps and the tongue.
uint16_t ScriptedActions(int64_t t)
{
    uint16_t bits = 0;
    const int64_t p = t % 230, q = (t + 97) % 170;
    if (p < 20 || (p >= 120 && p < 126))
        bits |= 1u << 3; // player 1 right
    if (p >= 60 && p < 80)
        bits |= 1u << 2; // left
    if ((p >= 30 && p < 50) || p == 200)
        bits |= 1u << 0; // jump
    if (p >= 90 && p < 93)
        bits |= 1u << 4; // tongue
    if (q < 15)
        bits |= 1u << 7; // player 2 left
    if (q >= 40 && q < 70)
        bits |= 1u << 5;
    if (q >= 100 && q < 102)
        bits |= 1u << 9;
    if (q >= 130 && q < 140)
        bits |= 1u << 8;
    return bits;
}

class SnapshotTest : public FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        Config->SetInteger("Game", "NumberOfFrogs", 6);
        Config->SetInteger("Game", "Frog1_control", 0);
        Config->SetInteger("Game", "Frog2_control", 1);
        for (int n = 3; n <= 6; ++n)
            Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", 4);
    }

    // A game at `level` whose first draws give `weather`, played until `ready` holds.
    bool Reach(int level, int weather, const std::function<bool()>& ready, int64_t& t)
    {
        for (uint64_t seed = 1; seed < 400; ++seed) {
            delete Niebo;
            Niebo = new TNiebo();
            SeedRandom(seed);
            StartGame(6, level);
            if (weather >= 0 && Niebo->Weather != weather)
                continue;
            for (t = 0; t < 6000; ++t) {
                if (ready())
                    return true;
                StepWorld(ScriptedActions(t));
            }
        }
        return false;
    }

    std::vector<TStateHash> Play(int64_t from, int ticks)
    {
        std::vector<TStateHash> hashes;
        for (int i = 0; i < ticks; ++i) {
            StepWorld(ScriptedActions(from + i));
            hashes.push_back(HashWorldState());
        }
        return hashes;
    }
};

bool FlyOnATongue()
{
    for (const auto& f : Zaby)
        for (const TTongueSegment& s : f->Tongue)
            if (s.Fly)
                return true;
    return false;
}

TEST_F(SnapshotTest, PlayingOnFromARestoredSnapshotGivesTheSameHashEveryTick)
{
    struct Scene {
        const char* Name;
        int Level, Weather;
        std::function<bool()> Ready;
    };
    const Scene scenes[] = {
        {"fair", 1, 0, [] { return Muchy.size() >= 2; }},
        {"rain", 1, 1, [] { return Particles.size() >= 40; }},
        {"snow", 3, 2, [] { return Particles.size() >= 40; }},
        {"a level change", 2, -1,
         [] {
             // The result table is up; the next level is built within the 120 ticks.
             if (!Gra->LevelFinished && Gra->Level == 2 && Niebo->Time > 30) {
                 Gra->FinishLevel();
                 Gra->NextLevelDelay = 50;
             }
             return Gra->LevelFinished && Gra->NextLevelDelay == 40;
         }},
        {"a tongue holding a fly", 1, 0, FlyOnATongue},
        {"a fly eaten, not yet removed",
         1, 0,
         [] {
             for (const auto& m : Muchy)
                 if (m->Eaten)
                     return true;
             return false;
         }},
        {"a frog in the water", 2, -1,
         [] {
             for (const auto& f : Zaby)
                 if (f->State == Swimming)
                     return true;
             return false;
         }},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.Name);
        int64_t t = 0;
        ASSERT_TRUE(Reach(scene.Level, scene.Weather, scene.Ready, t));
        const int level = Gra->Level;
        const TStateHash atSave = HashWorldState();
        TWorldSnapshot snapshot;
        SaveWorld(snapshot);
        const std::vector<TStateHash> first = Play(t, 120);
        LoadWorld(snapshot);
        EXPECT_EQ(HashWorldState(), atSave);
        const std::vector<TStateHash> second = Play(t, 120);
        for (size_t i = 0; i < first.size(); ++i)
            ASSERT_EQ(first[i], second[i]) << "tick " << i + 1 << ", first in the "
                                           << StateGroupName(static_cast<TStateGroup>(first[i].FirstDifference(second[i])));
        // The scene did what it was chosen for.
        EXPECT_NE(first.front(), first.back());
        if (std::string(scene.Name) == "a level change") {
            EXPECT_EQ(Gra->Level, level + 1);
        }
    }
}

// A snapshot taken into storage that held a busier pond, restored over a pond with other list
// sizes, is the saved pond exactly.
TEST_F(SnapshotTest, StorageIsReusedAcrossPondsOfOtherSizes)
{
    int64_t t = 0;
    ASSERT_TRUE(Reach(1, 1, [] { return Particles.size() >= 60; }, t));
    TWorldSnapshot busy, calm;
    SaveWorld(busy);
    const TStateHash busyHash = HashWorldState();
    ASSERT_TRUE(Reach(3, 0, [] { return Muchy.size() >= 1; }, t));
    SaveWorld(calm);
    const TStateHash calmHash = HashWorldState();
    ASSERT_NE(busy.Particles.size(), calm.Particles.size());
    LoadWorld(busy);
    EXPECT_EQ(HashWorldState(), busyHash);
    LoadWorld(calm);
    EXPECT_EQ(HashWorldState(), calmHash);
    SaveWorld(busy); // into the larger storage
    LoadWorld(busy);
    EXPECT_EQ(HashWorldState(), calmHash);
    EXPECT_GT(calm.Bytes(), sizeof(TWorldSnapshot));
}

} // namespace
