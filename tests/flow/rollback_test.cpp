// The rollback session: the second player's keys coming late, out of order, predicted and
// corrected, give the same game as straight play: the same state, hashes, tables and sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "flow/flow_fixture.h"
#include "flow/rollback.h"
#include "flow/state_hash.h"
#include "flow/tick.h"

namespace {

// Player 1's and player 2's keys (five bits each) by tick: each player hops, turns, jumps
// and shoots on a rhythm of its own.
uint8_t PlayerKeys(int player, int64_t t)
{
    const int64_t p = player == 0 ? t % 230 : (t * 3 + 41) % 317;
    uint8_t k = 0;
    if (p < 20 || (p >= 120 && p < 126))
        k |= 1u << 3; // right
    if (p >= 60 && p < 80 + player * 11)
        k |= 1u << 2; // left
    if ((p >= 30 && p < 50) || p == 200 || (player == 1 && p >= 250 && p < 262))
        k |= 1u << 0; // jump
    if ((p >= 90 && p < 93) || (p >= 160 && p < 161 + player))
        k |= 1u << 4; // tongue
    return k;
}

uint16_t BothKeys(int64_t t) { return static_cast<uint16_t>(PlayerKeys(0, t) | (PlayerKeys(1, t) << 5)); }

struct TOutcome {
    std::vector<TTickEvent> Sounds; // sounds started and stopped, in order
    std::vector<std::string> Tables;
    std::vector<int32_t> Levels;
    std::map<int64_t, uint32_t> Hashes; // every 60 ticks
    TStateHash Final;
};

void Keep(TOutcome& o, const TTickEvent& e)
{
    if (e.Kind == TTickEvent::ResultTable) {
        for (const TTxtLinia& line : e.Lines)
            o.Tables.push_back(line.Text);
    } else if (e.Kind == TTickEvent::LevelStarted) {
        o.Levels.push_back(e.Id);
    } else {
        o.Sounds.push_back(e);
    }
}

// Straight play keeps its effects as one player's game would hand them out.
class TStraightEffects final : public TTickEffects {
public:
    explicit TStraightEffects(TOutcome& o) : o_(o) {}
    void Sound(int id, bool positioned, int frequency, double x, double y, double z) override
    {
        TTickEvent e;
        e.Tick = Tick;
        e.Id = id;
        e.Positioned = positioned;
        e.Frequency = frequency;
        e.X = x, e.Y = y, e.Z = z;
        Keep(o_, e);
    }
    void StopSound(int id) override { Keep(o_, Make(TTickEvent::StopSound, id)); }
    void LevelStarted(int level) override { Keep(o_, Make(TTickEvent::LevelStarted, level)); }
    void ResultTable(const std::vector<TTxtLinia>& lines) override
    {
        TTickEvent e = Make(TTickEvent::ResultTable, 0);
        e.Lines = lines;
        Keep(o_, e);
    }
    int64_t Tick = 0;

private:
    TTickEvent Make(TTickEvent::TKind kind, int32_t id) const
    {
        TTickEvent e;
        e.Kind = kind;
        e.Tick = Tick;
        e.Id = id;
        return e;
    }
    TOutcome& o_;
};

class RollbackTest : public FlowTest {
protected:
    void NewPond(uint64_t seed)
    {
        Config->SetInteger("Game", "NumberOfFrogs", 6);
        Config->SetInteger("Game", "Frog1_control", 0);
        Config->SetInteger("Game", "Frog2_control", 1);
        for (int n = 3; n <= 6; ++n)
            Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", 4);
        delete Niebo;
        Niebo = new TNiebo();
        SeedRandom(seed);
        StartGame(6, 1);
        // Shorter days: three levels in a few thousand ticks.
        Niebo->PhaseLength = 100;
    }

    // Straight play until three result tables have come and 200 ticks more.
    TOutcome Straight(uint64_t seed, int64_t& ticks)
    {
        NewPond(seed);
        TOutcome o;
        TStraightEffects effects(o);
        SetTickEffects(&effects);
        int64_t tablesDoneAt = -1;
        for (ticks = 0; tablesDoneAt < 0 || ticks < tablesDoneAt + 200; ++ticks) {
            effects.Tick = ticks;
            StepWorld(BothKeys(ticks));
            if ((ticks + 1) % 60 == 0)
                o.Hashes[ticks + 1] = HashWorldState().Combined();
            if (tablesDoneAt < 0 && std::count(o.Tables.begin(), o.Tables.end(), std::string("LEVEL 3 FINISHED")) > 0)
                tablesDoneAt = ticks;
        }
        SetTickEffects(nullptr);
        o.Final = HashWorldState();
        return o;
    }

    // The same game through a session that gets player 2's keys `minDelay..maxDelay` ticks late.
    TOutcome Delayed(uint64_t seed, int64_t ticks, int maxDelay, uint32_t delaySeed,
                     TRollbackSession::TSoundMode mode, std::vector<TSessionEvent>& events, int64_t& rollbacks,
                     int minDelay = 0, int64_t* replayed = nullptr)
    {
        NewPond(seed);
        TOutcome o;
        TWorldRollbackGame game;
        TRollbackSession session(game, 0, mode);
        std::mt19937 delays(delaySeed);
        std::multimap<int64_t, int64_t> arrivals; // frame -> tick of player 2's keys
        for (int64_t t = 0; t < ticks; ++t)
            arrivals.emplace(t + minDelay + static_cast<int64_t>(delays() % static_cast<uint32_t>(maxDelay - minDelay + 1)), t);
        for (int64_t frame = 0; session.ConfirmedTicks() < ticks; ++frame) {
            const auto [from, to] = arrivals.equal_range(frame);
            for (auto it = from; it != to; ++it)
                session.AddRemoteKeys(it->second, PlayerKeys(1, it->second));
            if (session.CurrentTick() < ticks) {
                session.AddLocalKeys(PlayerKeys(0, session.CurrentTick()));
                session.Advance();
            } else {
                session.Advance(); // nothing more to play: corrects and confirms the last ticks
            }
            for (const TTickEvent& e : session.TakeEffects())
                Keep(o, e);
            for (const TSessionEvent& e : session.TakeSessionEvents())
                events.push_back(e);
            if (frame > 3 * ticks)
                break;
        }
        o.Hashes = session.ConfirmedHashes();
        o.Final = HashWorldState();
        rollbacks = session.Rollbacks();
        if (replayed)
            *replayed = session.TicksReplayed();
        return o;
    }
};

bool SameSound(const TTickEvent& a, const TTickEvent& b) { return a.SameAs(b); }

TEST_F(RollbackTest, LateKeysGiveTheGameOfStraightPlay)
{
    struct Case {
        uint64_t Seed;
        int MaxDelay;
        uint32_t DelaySeed;
        bool Waits;
    };
    // A session predicts at most MaxLead ticks: keys up to MaxLead ticks late never make it wait,
    // one tick more does.
    const Case cases[] = {{11, MaxLead, 1, false}, {23, MaxLead, 2, false}, {41, MaxLead + 1, 4, true}, {37, 24, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.Seed) + ", delays up to " + std::to_string(c.MaxDelay));
        int64_t ticks = 0;
        const TOutcome straight = Straight(c.Seed, ticks);
        ASSERT_GE(straight.Tables.size(), 3u);
        ASSERT_GT(straight.Sounds.size(), 50u);

        std::vector<TSessionEvent> events;
        int64_t rollbacks = 0;
        const TOutcome late = Delayed(c.Seed, ticks, c.MaxDelay, c.DelaySeed,
                                      TRollbackSession::TSoundMode::WhenConfirmed, events, rollbacks);
        EXPECT_GT(rollbacks, 20);
        EXPECT_EQ(late.Final, straight.Final);
        EXPECT_EQ(late.Hashes, straight.Hashes);
        EXPECT_EQ(late.Hashes.size(), static_cast<size_t>(ticks / 60));
        EXPECT_EQ(late.Tables, straight.Tables);
        EXPECT_EQ(late.Levels, straight.Levels);
        ASSERT_EQ(late.Sounds.size(), straight.Sounds.size());
        for (size_t i = 0; i < late.Sounds.size(); ++i)
            ASSERT_TRUE(SameSound(late.Sounds[i], straight.Sounds[i])) << i << ": tick " << late.Sounds[i].Tick;
        const bool waited = std::any_of(events.begin(), events.end(),
                                        [](const TSessionEvent& e) { return e.Kind == TSessionEvent::Waiting; });
        EXPECT_EQ(waited, c.Waits);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().Kind, TSessionEvent::Running);
    }
}

// Player 2's keys exactly one tick late: each tick is played on the keys of the tick before, so
// a held key costs nothing and each change of player 2's keys costs one rollback of one tick.
TEST_F(RollbackTest, KeysOneTickLateCostOneRollbackPerChange)
{
    int64_t ticks = 0;
    const TOutcome straight = Straight(23, ticks);
    int64_t changes = 0;
    for (int64_t t = 0; t < ticks; ++t)
        changes += PlayerKeys(1, t) != (t == 0 ? 0 : PlayerKeys(1, t - 1));
    ASSERT_GT(changes, 20);
    std::vector<TSessionEvent> events;
    int64_t rollbacks = 0, replayed = 0;
    const TOutcome late = Delayed(23, ticks, 1, 1, TRollbackSession::TSoundMode::WhenConfirmed, events, rollbacks,
                                  1, &replayed);
    EXPECT_EQ(late.Final, straight.Final);
    EXPECT_EQ(rollbacks, changes);
    EXPECT_EQ(replayed, changes);
}

// A game that only counts its ticks and keeps the actions each tick was played with.
class TTickCounter final : public TRollbackGame {
public:
    void SaveState(int slot) override { slots_[static_cast<size_t>(slot)] = tick_; }
    void LoadState(int slot) override { tick_ = slots_[static_cast<size_t>(slot)]; }
    void AdvanceTick(uint16_t actions) override { Played.push_back({tick_++, actions}); }
    uint32_t StateHash() override { return static_cast<uint32_t>(tick_); }
    std::vector<std::pair<int64_t, uint16_t>> Played; // every play of a tick, replays included

private:
    int64_t tick_ = 0;
    int64_t slots_[MaxLead + 2] = {};
};

// A tick whose remote keys are missing is played on the latest ones known before it, also
// while an earlier tick is still missing (the ticks in between are not confirmed yet).
TEST(RollbackPrediction, AMissingTickTakesTheLatestKeysKnownBeforeIt)
{
    TTickCounter game;
    TRollbackSession session(game, 0, TRollbackSession::TSoundMode::WhenConfirmed);
    const uint8_t remote[] = {0, 3, 5, 9, 17};
    for (int64_t t = 1; t <= 4; ++t) // tick 0's keys are late
        session.AddRemoteKeys(t, remote[t]);
    for (int t = 0; t <= 6; ++t) {
        session.AddLocalKeys(1);
        ASSERT_TRUE(session.Advance());
    }
    const std::vector<std::pair<int64_t, uint16_t>> firstPlays = {
        {0, 1}, {1, 1 | 3 << 5}, {2, 1 | 5 << 5}, {3, 1 | 9 << 5}, {4, 1 | 17 << 5}, {5, 1 | 17 << 5}, {6, 1 | 17 << 5}};
    EXPECT_EQ(game.Played, firstPlays);
    EXPECT_EQ(session.ConfirmedTicks(), 0);

    // Keys as predicted cost nothing; the first that differs takes its tick back, once.
    session.AddRemoteKeys(0, 0);
    session.AddRemoteKeys(5, 17);
    session.AddRemoteKeys(6, 2);
    session.AddLocalKeys(1);
    ASSERT_TRUE(session.Advance());
    EXPECT_EQ(session.Rollbacks(), 1);
    EXPECT_EQ(session.TicksReplayed(), 1);
    EXPECT_EQ(session.ConfirmedTicks(), 7);
    ASSERT_EQ(game.Played.size(), 9u);
    EXPECT_EQ(game.Played[7], (std::pair<int64_t, uint16_t>{6, 1 | 2 << 5}));
    EXPECT_EQ(game.Played[8], (std::pair<int64_t, uint16_t>{7, 1 | 2 << 5}));
}

// Sounds handed out as soon as their tick is played: every sound of straight play is heard
// once, at its tick, however late the keys; none is handed out twice.
TEST_F(RollbackTest, SoundsStartedWhenPlayedAreNeverRepeatedNorLost)
{
    int64_t ticks = 0;
    const TOutcome straight = Straight(11, ticks);
    std::vector<TSessionEvent> events;
    int64_t rollbacks = 0;
    const TOutcome late =
        Delayed(11, ticks, 15, 1, TRollbackSession::TSoundMode::WhenPlayed, events, rollbacks);
    EXPECT_EQ(late.Final, straight.Final);
    EXPECT_EQ(late.Tables, straight.Tables);
    // Each sound of straight play is started exactly as often, at its tick; what else was
    // started came from predictions taken back after their sounds had begun.
    using TKey = std::tuple<int64_t, int, int32_t, bool, int32_t, double, double>;
    auto key = [](const TTickEvent& e) { return TKey{e.Tick, e.Kind, e.Id, e.Positioned, e.Frequency, e.X, e.Y}; };
    std::map<TKey, int> wanted, started;
    for (const TTickEvent& e : straight.Sounds)
        ++wanted[key(e)];
    for (const TTickEvent& e : late.Sounds)
        ++started[key(e)];
    size_t extra = 0;
    for (const auto& [k, n] : started) {
        if (!wanted.count(k)) {
            EXPECT_EQ(n, 1) << "handed out twice: tick " << std::get<0>(k) << ", sound " << std::get<2>(k);
            extra += static_cast<size_t>(n);
        }
    }
    for (const auto& [k, n] : wanted)
        EXPECT_EQ(started[k], n) << "tick " << std::get<0>(k) << ", sound " << std::get<2>(k);
    EXPECT_EQ(late.Sounds.size(), straight.Sounds.size() + extra);
}

} // namespace
