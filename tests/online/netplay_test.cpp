// Two sides of a network game in one process, over a simulated link on a virtual clock: each
// side has its own pond (swapped in while it runs), its own rollback session and its own
// TNetPlay. Whatever the link does, both play the game a local game with the same keys plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/particles.h"
#include "flow/ripples.h"
#include "flow/rollback.h"
#include "flow/sky.h"
#include "flow/snapshot.h"
#include "flow/state_hash.h"
#include "flow/tick.h"
#include "graphics/screen.h"
#include "net/simlink.h"
#include "online/fingerprint.h"
#include "online/netplay.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "world/pads.h"

namespace {

// Each player hops, turns, jumps and shoots on a rhythm of its own (five action bits).
uint8_t PlayerKeys(int player, int64_t t)
{
    const int64_t p = player == 0 ? t % 230 : (t * 3 + 41) % 317;
    uint8_t k = 0;
    if (p < 20 || (p >= 120 && p < 126))
        k |= 1u << 3;
    if (p >= 60 && p < 80 + player * 11)
        k |= 1u << 2;
    if ((p >= 30 && p < 50) || p == 200 || (player == 1 && p >= 250 && p < 262))
        k |= 1u << 0;
    if ((p >= 90 && p < 93) || (p >= 160 && p < 161 + player))
        k |= 1u << 4;
    return k;
}

struct TSound {
    int64_t Tick;
    int32_t Id;
    bool Positioned;
    int32_t Frequency;
    double X, Y;
    auto Key() const { return std::tuple(Tick, Id, Positioned, Frequency, X, Y); }
};

struct TOutcome {
    std::vector<TSound> Sounds;
    std::vector<std::string> Tables;
    std::map<int64_t, uint32_t> Hashes;
    int64_t ThirdTable = -1; // the tick whose table ended level 3
};

void Keep(TOutcome& o, const TTickEvent& e)
{
    if (e.Kind == TTickEvent::ResultTable)
        for (const TTxtLinia& line : e.Lines)
            o.Tables.push_back(line.Text);
    else if (e.Kind == TTickEvent::Sound)
        o.Sounds.push_back({e.Tick, e.Id, e.Positioned, e.Frequency, e.X, e.Y});
}

class TStraightEffects final : public TTickEffects {
public:
    explicit TStraightEffects(TOutcome& o) : o_(o) {}
    void Sound(int id, bool positioned, int frequency, double x, double y, double) override
    {
        o_.Sounds.push_back({Tick, id, positioned, frequency, x, y});
    }
    void StopSound(int) override {}
    void LevelStarted(int) override {}
    void ResultTable(const std::vector<TTxtLinia>& lines) override
    {
        for (const TTxtLinia& line : lines)
            o_.Tables.push_back(line.Text);
        if (!lines.empty() && lines.front().Text == "LEVEL 3 FINISHED" && o_.ThirdTable < 0)
            o_.ThirdTable = Tick;
    }
    int64_t Tick = 0;

private:
    TOutcome& o_;
};

const TNetFingerprint Print{"1.0.0", 2, 77, 99};

// One machine: its pond, its game seam and its side of the conversation.
struct TSide {
    TSide(TNetTransport& t, bool host, int delay, const TNetFingerprint& f = Print) : Play(t, host, f, delay) {}
    TNetPlay Play;
    TWorldRollbackGame Game;
    TWorldSnapshot Live;
    bool Built = false;
    TOutcome Out;
    std::vector<TNetNotice> Notices;
    int64_t PausedAtTick = -1;
    uint32_t PausedHash = 0;
};

class NetPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qbnetplayXXXXXX";
        folder_ = mkdtemp(tmpl);
        // Earlier tests of this program may leave their sky and game behind.
        delete Config;
        Config = new TConfig("Quonbrel.cfg", folder_ + "/");
        delete Gra;
        Gra = nullptr;
        delete Niebo;
        Niebo = new TNiebo();
        ScreenWidth = 816;
        ScreenHeight = 480;
        PlayWidth = 640;
    }

    void TearDown() override
    {
        ClearWorld();
        delete Gra;
        Gra = nullptr;
        delete Niebo;
        Niebo = nullptr;
        delete Config;
        Config = nullptr;
        std::filesystem::remove_all(folder_);
    }

    static TNetSettings Settings()
    {
        TNetSettings s;
        s.FrogCount = 5;
        const uint8_t controls[] = {0, 1, 4, 4, 2};
        for (int i = 0; i < 5; ++i)
            s.Frogs[i] = {controls[i], static_cast<uint8_t>(i)};
        s.StartingLevel = 1;
        s.FrogsCollision = true;
        s.WorldWidth = 640;
        return s;
    }

    // The pond a Start makes, the same on every machine; shorter days give three levels in a
    // few thousand ticks.
    void BuildPond(const TNetStart& start)
    {
        const TNetSettings& s = start.Settings;
        StoreNetSettings(*Config, s);
        delete Niebo;
        Niebo = new TNiebo();
        SeedRandom(start.Seed);
        delete Gra;
        Gra = new TGra();
        Gra->NewGame(s.FrogCount);
        Niebo->PhaseLength = 100;
    }

    // Straight play of the agreed actions: the local game the network game must equal.
    TOutcome Straight(const TNetStart& start, const std::vector<uint16_t>& actions)
    {
        BuildPond(start);
        TOutcome o;
        TStraightEffects effects(o);
        SetTickEffects(&effects);
        for (size_t t = 0; t < actions.size(); ++t) {
            effects.Tick = static_cast<int64_t>(t);
            StepWorld(actions[t]);
            if ((t + 1) % 60 == 0)
                o.Hashes[static_cast<int64_t>(t + 1)] = HashWorldState().Combined();
        }
        SetTickEffects(nullptr);
        return o;
    }

    // One frame of 1/60 s for one side, its pond swapped in: the network's work, then a tick
    // with this player's keys (Escape at the key ticks in `escapes`).
    void Frame(TSide& side, int64_t now, const std::vector<int64_t>& escapes = {})
    {
        if (side.Built)
            LoadWorld(side.Live);
        side.Play.Pump(now);
        Notices(side);
        if (side.Play.GameRunning() && !side.Play.Paused()) {
            const int64_t k = side.Play.NextKeyTick();
            const bool escape = std::find(escapes.begin(), escapes.end(), k) != escapes.end();
            side.Play.GameTick(PlayerKeys(side.Play.LocalPlayer(), k), escape, now);
            Notices(side);
        }
        for (const TTickEvent& e : side.Play.TakeEffects())
            Keep(side.Out, e);
        if (side.Built)
            SaveWorld(side.Live);
    }

    void Notices(TSide& side)
    {
        for (const TNetNotice& n : side.Play.TakeNotices()) {
            side.Notices.push_back(n);
            if (n.Kind == TNetNotice::GameStarted) {
                BuildPond(n.Start);
                side.Play.BeginGame(side.Game, n.Start);
                side.Built = true;
            } else if (n.Kind == TNetNotice::Paused) {
                side.PausedAtTick = side.Play.CurrentTick();
                // As the in-game menu does: the game stands until RETURN TO GAME.
                if (Gra)
                    Gra->Running = false;
            } else if (n.Kind == TNetNotice::Continued) {
                if (Gra)
                    Gra->Running = true;
            }
        }
    }

    // Connects both sides and lets the host start a game; false when they never get ready.
    bool Connect(TSimLink& link, TSide& host, TSide& joiner, TNetStart& start, uint64_t seed = 11)
    {
        link.Connect();
        for (int i = 0; i < 600 && !(host.Play.Ready() && joiner.Play.Ready()); ++i) {
            Step(link, host, joiner);
        }
        if (!host.Play.Ready() || !joiner.Play.Ready())
            return false;
        const std::optional<TNetStart> s = host.Play.StartGame(seed, Settings());
        if (!s)
            return false;
        start = *s;
        BuildPond(start);
        host.Play.BeginGame(host.Game, start);
        host.Built = true;
        SaveWorld(host.Live);
        return true;
    }

    // A link with some delay, jitter and loss, as the pause cases play over.
    static TSimLinkOptions LossyLink()
    {
        TSimLinkOptions o;
        o.DelayMs = 60;
        o.JitterMs = 15;
        o.Loss = 0.05;
        o.Seed = 9;
        return o;
    }

    // Steps until both sides stand paused (Escapes as Step takes them); false if they never do.
    bool StepUntilPaused(TSimLink& link, TSide& host, TSide& joiner, const std::vector<int64_t>& hostEscapes,
                         const std::vector<int64_t>& joinerEscapes = {})
    {
        for (int i = 0; i < 2000 && !(host.Play.Paused() && joiner.Play.Paused()); ++i)
            Step(link, host, joiner, hostEscapes, joinerEscapes);
        return host.Play.Paused() && joiner.Play.Paused();
    }

    // 1/60 s of virtual time for both sides.
    void Step(TSimLink& link, TSide& host, TSide& joiner, const std::vector<int64_t>& hostEscapes = {},
              const std::vector<int64_t>& joinerEscapes = {})
    {
        const int64_t ms = (frame_ % 3 == 2) ? 16 : 17;
        ++frame_;
        link.Advance(ms);
        Frame(host, link.Now(), hostEscapes);
        Frame(joiner, link.Now(), joinerEscapes);
    }

    static bool Has(const TSide& side, TNetNotice::TKind kind)
    {
        return std::any_of(side.Notices.begin(), side.Notices.end(), [&](const TNetNotice& n) { return n.Kind == kind; });
    }

    std::string folder_;
    int64_t frame_ = 0;
};

TEST_F(NetPlayTest, BothSidesPlayTheLocalGameWhateverTheLink)
{
    struct Case {
        const char* Name;
        TSimLinkOptions Link;
        int HostDelay, JoinerDelay;
        bool ExpectRollbacks;
    };
    auto link = [](int delay, int jitter, double loss, double dup, double reorder, bool sequenced, uint32_t seed) {
        TSimLinkOptions o;
        o.DelayMs = delay;
        o.JitterMs = jitter;
        o.Loss = loss;
        o.Duplicate = dup;
        o.Reorder = reorder;
        o.Sequenced = sequenced;
        o.Seed = seed;
        return o;
    };
    const Case cases[] = {
        {"a perfect wire", link(0, 0, 0, 0, 0, true, 1), 1, 1, false},
        {"50 ms each way, 5 % loss", link(50, 10, 0.05, 0, 0, true, 2), 1, 1, true},
        {"150 ms each way, jitter, 5 % loss, no input delay", link(150, 20, 0.05, 0, 0, true, 3), 0, 0, true},
        {"duplicates and reordering reaching the game", link(40, 30, 0.05, 0.1, 0.1, false, 4), 2, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimLink wire(c.Link);
        TSide host(wire.Host(), true, c.HostDelay), joiner(wire.Joiner(), false, c.JoinerDelay);
        TNetStart start;
        ASSERT_TRUE(Connect(wire, host, joiner, start));
        // Three levels and a little more, as the local game with these keys plays them.
        std::vector<uint16_t> pressed;
        for (int64_t t = 0; t < 12000; ++t)
            pressed.push_back(static_cast<uint16_t>((t < c.HostDelay ? 0 : PlayerKeys(0, t)) |
                                                    ((t < c.JoinerDelay ? 0 : PlayerKeys(1, t)) << 5)));
        const int64_t ticks = Straight(start, pressed).ThirdTable + 120;
        ASSERT_GT(ticks, 120);
        LoadWorld(host.Live);
        for (int i = 0; i < 30000 && (host.Play.ConfirmedTicks() < ticks || joiner.Play.ConfirmedTicks() < ticks); ++i)
            Step(wire, host, joiner);
        ASSERT_GE(host.Play.ConfirmedTicks(), ticks);
        ASSERT_GE(joiner.Play.ConfirmedTicks(), ticks);

        // Both agree on every tick's keys, and they are the keys each player pressed.
        std::vector<uint16_t> actions;
        for (int64_t t = 0; t < ticks; ++t) {
            const uint16_t a = host.Play.ConfirmedActions(t);
            ASSERT_EQ(joiner.Play.ConfirmedActions(t), a) << "tick " << t;
            const uint16_t one = t < c.HostDelay ? 0 : PlayerKeys(0, t);
            const uint16_t two = t < c.JoinerDelay ? 0 : PlayerKeys(1, t);
            ASSERT_EQ(a, one | (two << 5)) << "tick " << t;
            actions.push_back(a);
        }
        const TOutcome local = Straight(start, actions);
        ASSERT_GE(std::count(local.Tables.begin(), local.Tables.end(), std::string("LEVEL 3 FINISHED")), 1);
        for (TSide* side : {&host, &joiner}) {
            SCOPED_TRACE(side == &host ? "host" : "joiner");
            for (const auto& [tick, hash] : local.Hashes)
                ASSERT_EQ(side->Play.ConfirmedHash(tick), std::optional<uint32_t>(hash)) << "tick " << tick;
            std::vector<std::string> tables = side->Out.Tables;
            tables.resize(std::min(tables.size(), local.Tables.size()));
            EXPECT_EQ(tables, local.Tables);
            // Every sound of the local game starts once at its tick; others come only from
            // predictions taken back after their sound had begun.
            std::map<decltype(TSound{}.Key()), int> wanted, started;
            for (const TSound& s : local.Sounds)
                ++wanted[s.Key()];
            for (const TSound& s : side->Out.Sounds)
                if (s.Tick < ticks)
                    ++started[s.Key()];
            for (const auto& [key, count] : wanted)
                ASSERT_EQ(started[key], count) << "sound " << std::get<1>(key) << " at tick " << std::get<0>(key);
            if (!c.ExpectRollbacks) {
                EXPECT_EQ(side->Play.Stats().Rollbacks, 0);
                EXPECT_EQ(started, wanted);
            } else {
                EXPECT_GT(side->Play.Stats().Rollbacks, 0);
            }
            EXPECT_FALSE(Has(*side, TNetNotice::WentApart));
        }
    }
}

// The in-game menu clears the game's running flag while the game stands. A pause that falls on
// a tick whose hash the sides compare, with keys still on the way and predictions corrected
// while paused, keeps the games together; and no rollback while paused sets the flag again
// (which would resume the game without RETURN TO GAME).
TEST_F(NetPlayTest, APauseOnAComparedTickKeepsTheGamesTogether)
{
    int64_t rolledBackWhilePaused = 0;
    for (const int64_t pauseTick : {120, 180, 240, 300, 360, 420}) {
        TSimLink wire(LossyLink());
        TSide host(wire.Host(), true, 1), joiner(wire.Joiner(), false, 1);
        TNetStart start;
        ASSERT_TRUE(Connect(wire, host, joiner, start));
        ASSERT_TRUE(StepUntilPaused(wire, host, joiner, {pauseTick - MaxLead - 1})) << "pause at " << pauseTick;
        ASSERT_EQ(host.PausedAtTick, pauseTick);
        const int64_t before = host.Play.Stats().Rollbacks + joiner.Play.Stats().Rollbacks;
        for (int i = 0; i < 60; ++i)
            Step(wire, host, joiner);
        rolledBackWhilePaused += host.Play.Stats().Rollbacks + joiner.Play.Stats().Rollbacks - before;
        for (TSide* side : {&host, &joiner}) {
            EXPECT_EQ(side->Play.ConfirmedTicks(), pauseTick) << "pause at " << pauseTick;
            EXPECT_FALSE(Has(*side, TNetNotice::WentApart)) << "pause at " << pauseTick;
            EXPECT_TRUE(side->Play.Paused()) << "pause at " << pauseTick;
            LoadWorld(side->Live);
            EXPECT_FALSE(Gra->Running) << "pause at " << pauseTick << ": a rollback while paused resumed the game";
        }
    }
    EXPECT_GT(rolledBackWhilePaused, 0) << "no side corrected a prediction while paused: the case was not tried";
}

// Escape on either side stops both games at the same tick and state; CONTINUE on one side
// resumes both; ABORT GAME on one side ends the game on both, and they stay connected.
TEST_F(NetPlayTest, PauseContinueAndAbortReachBothSides)
{
    TSimLink wire(LossyLink());
    TSide host(wire.Host(), true, 1), joiner(wire.Joiner(), false, 1);
    TNetStart start;
    ASSERT_TRUE(Connect(wire, host, joiner, start));
    ASSERT_TRUE(StepUntilPaused(wire, host, joiner, {300}));
    EXPECT_EQ(host.PausedAtTick, 300 + MaxLead + 1);
    EXPECT_EQ(joiner.PausedAtTick, host.PausedAtTick);
    // Standing still, both correct their predictions up to the pause: the same pond.
    for (int i = 0; i < 60; ++i)
        Step(wire, host, joiner);
    EXPECT_EQ(host.Play.ConfirmedTicks(), host.PausedAtTick);
    EXPECT_EQ(joiner.Play.ConfirmedTicks(), host.PausedAtTick);
    LoadWorld(host.Live);
    const uint32_t hostHash = HashWorldState().Combined();
    LoadWorld(joiner.Live);
    EXPECT_EQ(HashWorldState().Combined(), hostHash);

    joiner.Play.Continue();
    for (int i = 0; i < 60; ++i)
        Step(wire, host, joiner);
    EXPECT_FALSE(host.Play.Paused());
    EXPECT_TRUE(Has(host, TNetNotice::Continued));
    EXPECT_GT(host.Play.CurrentTick(), host.PausedAtTick + 20);

    // Both press Escape nearly at once: one pause, at the earlier Escape's tick.
    const int64_t k = host.Play.NextKeyTick() + 10;
    ASSERT_TRUE(StepUntilPaused(wire, host, joiner, {k + 3}, {k}));
    EXPECT_EQ(host.PausedAtTick, k + MaxLead + 1);
    EXPECT_EQ(joiner.PausedAtTick, host.PausedAtTick);

    host.Play.Abort();
    for (int i = 0; i < 60; ++i)
        Step(wire, host, joiner);
    EXPECT_FALSE(host.Play.GameRunning());
    EXPECT_FALSE(joiner.Play.GameRunning());
    EXPECT_TRUE(Has(joiner, TNetNotice::Aborted));
    EXPECT_TRUE(host.Play.Ready());
    EXPECT_TRUE(joiner.Play.Ready());
    // Still connected: the host starts the next game.
    EXPECT_TRUE(host.Play.StartGame(5, Settings()).has_value());
}

// A Continue ends only the pause it names. One for a later pause waits for that pause; one for
// an earlier pause (a resend overtaken by keys, say) is stale; either leaves this pause standing.
TEST_F(NetPlayTest, AContinueForAnotherPauseLeavesThisOneStanding)
{
    TSimLink wire(LossyLink());
    TSide host(wire.Host(), true, 1), joiner(wire.Joiner(), false, 1);
    TNetStart start;
    ASSERT_TRUE(Connect(wire, host, joiner, start));
    ASSERT_TRUE(StepUntilPaused(wire, host, joiner, {200}));
    const int64_t first = host.PausedAtTick;
    ASSERT_EQ(first, 200 + MaxLead + 1);
    auto sendContinue = [&](int64_t tick) {
        const TNetContinue c{start.Game, static_cast<uint32_t>(tick)};
        wire.Joiner().Send(TNetChannel::Reliable, EncodePacket(c));
        for (int i = 0; i < 30; ++i)
            Step(wire, host, joiner);
    };

    sendContinue(first + 600); // a pause that has not come
    EXPECT_TRUE(host.Play.Paused()) << "a Continue for a later pause ended this one";
    EXPECT_FALSE(Has(host, TNetNotice::Continued));

    joiner.Play.Continue();
    for (int i = 0; i < 60; ++i)
        Step(wire, host, joiner);
    ASSERT_FALSE(host.Play.Paused());
    const int64_t k = host.Play.NextKeyTick() + 10;
    ASSERT_TRUE(StepUntilPaused(wire, host, joiner, {k}));
    ASSERT_EQ(host.PausedAtTick, k + MaxLead + 1);
    const auto continued = std::count_if(host.Notices.begin(), host.Notices.end(),
                                         [](const TNetNotice& n) { return n.Kind == TNetNotice::Continued; });

    sendContinue(first); // the first pause's Continue once more
    EXPECT_TRUE(host.Play.Paused()) << "a stale Continue for an earlier pause ended this one";
    EXPECT_EQ(std::count_if(host.Notices.begin(), host.Notices.end(),
                            [](const TNetNotice& n) { return n.Kind == TNetNotice::Continued; }),
              continued);
    EXPECT_TRUE(joiner.Play.Paused());
    EXPECT_EQ(host.Play.CurrentTick(), host.PausedAtTick);
}

// Two programs that differ in any part of the fingerprint refuse each other, each saying what
// differs from where it stands.
TEST_F(NetPlayTest, DifferentFingerprintsRefuseTheGameSayingWhatDiffers)
{
    struct Case {
        TNetFingerprint Joiner;
        const char* HostSays;
        const char* JoinerSays;
    };
    const Case cases[] = {
        {{"1.1.0", 2, 77, 99}, "THE PROGRAM VERSIONS DIFFER: 1.0.0 HERE, 1.1.0 THERE",
         "THE PROGRAM VERSIONS DIFFER: 1.1.0 HERE, 1.0.0 THERE"},
        {{"1.0.0", 3, 77, 99}, "THE RECORDING FORMATS DIFFER: 2 HERE, 3 THERE",
         "THE RECORDING FORMATS DIFFER: 3 HERE, 2 THERE"},
        {{"1.0.0", 2, 78, 99}, "THE DATA FILES DIFFER", "THE DATA FILES DIFFER"},
        {{"1.0.0", 2, 77, 98}, "THE TICK RESULTS DIFFER", "THE TICK RESULTS DIFFER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.HostSays);
        TSimLinkOptions o;
        o.DelayMs = 20;
        TSimLink wire(o);
        TSide host(wire.Host(), true, 1), joiner(wire.Joiner(), false, 1, c.Joiner);
        wire.Connect();
        for (int i = 0; i < 200; ++i)
            Step(wire, host, joiner);
        EXPECT_FALSE(host.Play.Ready());
        EXPECT_FALSE(joiner.Play.Ready());
        EXPECT_FALSE(host.Play.StartGame(1, Settings()).has_value());
        auto said = [](const TSide& s) {
            for (const TNetNotice& n : s.Notices)
                if (n.Kind == TNetNotice::Refused)
                    return n.Text;
            return std::string("(nothing)");
        };
        EXPECT_EQ(said(host), c.HostSays);
        EXPECT_EQ(said(joiner), c.JoinerSays);
        // The host lets the refused player go and may take another.
        EXPECT_FALSE(wire.Host().Connected());
    }
}

// A side that runs ahead (here the host, whose machine ran a third of a second before the
// joiner's got going) gives up ticks until both are even; the other side gives up next to none.
TEST_F(NetPlayTest, TheSideAheadSlowsUntilBothAreEven)
{
    TSimLinkOptions o;
    o.DelayMs = 30;
    o.JitterMs = 5;
    o.Seed = 8;
    TSimLink wire(o);
    TSide host(wire.Host(), true, 1), joiner(wire.Joiner(), false, 1);
    TNetStart start;
    ASSERT_TRUE(Connect(wire, host, joiner, start));
    for (int i = 0; i < 20; ++i) {
        wire.Advance(17);
        Frame(host, wire.Now());
    }
    const int64_t lead = host.Play.CurrentTick() - joiner.Play.CurrentTick();
    ASSERT_GE(lead, 10);
    for (int i = 0; i < 900; ++i)
        Step(wire, host, joiner);
    EXPECT_GE(host.Play.Stats().Slowed, lead / 2);
    EXPECT_LE(host.Play.Stats().Slowed, 3 * lead);
    EXPECT_LE(joiner.Play.Stats().Slowed, lead / 3) << "host gave up " << host.Play.Stats().Slowed << " of " << lead;
    // Even: each side as far ahead of the other's keys as the wire makes it.
    EXPECT_NEAR(host.Play.TicksAhead(), 0, 1.0);
    EXPECT_LE(std::abs(host.Play.CurrentTick() - joiner.Play.CurrentTick()), 3);
}

// A tap that starts and ends on a tick whose keys are not read (this side waits for the
// other's keys, or gives a tick up to let it catch up) is played on the next tick that reads
// keys, once; a key held since the last read is not repeated.
TEST_F(NetPlayTest, ATapOnATickWhoseKeysAreNotReadIsPlayedOnce)
{
    constexpr uint8_t Tongue = 1u << 4, Hop = 1u << 3;
    TSimLink wire(TSimLinkOptions{});
    TSide host(wire.Host(), true, 1), joiner(wire.Joiner(), false, 1);
    TNetStart start;
    ASSERT_TRUE(Connect(wire, host, joiner, start));
    // The host plays alone, Hop held, until it stands waiting for the joiner's keys.
    auto hostTick = [&](uint8_t keys) {
        wire.Advance(17);
        LoadWorld(host.Live);
        host.Play.Pump(wire.Now());
        Notices(host);
        host.Play.GameTick(keys, false, wire.Now());
        host.Play.TakeEffects();
        SaveWorld(host.Live);
    };
    int64_t standing = -1;
    for (int i = 0; i < 120; ++i) {
        const int64_t before = host.Play.NextKeyTick();
        hostTick(Hop);
        if (host.Play.NextKeyTick() == before) {
            standing = before;
            break;
        }
    }
    ASSERT_GE(standing, 0) << "the host never waited";
    // Tongue tapped on one unread tick, Hop let go on the next: neither reaches a key word yet.
    hostTick(Hop | Tongue);
    hostTick(0);
    hostTick(0);
    ASSERT_EQ(host.Play.NextKeyTick(), standing);
    // The joiner plays on; the host's next key word holds the tap and not the released Hop.
    for (int i = 0; i < 200 && host.Play.ConfirmedTicks() <= standing + 1; ++i) {
        wire.Advance(17);
        Frame(joiner, wire.Now());
        hostTick(0);
    }
    ASSERT_GT(host.Play.ConfirmedTicks(), standing + 1);
    EXPECT_EQ(host.Play.ConfirmedActions(standing - 1) & 0x1F, Hop);
    EXPECT_EQ(host.Play.ConfirmedActions(standing) & 0x1F, Tongue);
    EXPECT_EQ(host.Play.ConfirmedActions(standing + 1) & 0x1F, 0);
}

// Two ponds that differ (here the joiner's days are longer) are found out by the hashes
// exchanged every second: both sides end the game at the same tick.
TEST_F(NetPlayTest, PondsThatDifferEndTheGameOnBothSides)
{
    TSimLinkOptions o;
    o.DelayMs = 40;
    o.Seed = 3;
    TSimLink wire(o);
    TSide host(wire.Host(), true, 1), joiner(wire.Joiner(), false, 1);
    TNetStart start;
    ASSERT_TRUE(Connect(wire, host, joiner, start));
    for (int i = 0; i < 3000 && !joiner.Built; ++i)
        Step(wire, host, joiner);
    ASSERT_TRUE(joiner.Built);
    LoadWorld(joiner.Live);
    Niebo->PhaseLength = 101;
    SaveWorld(joiner.Live);
    for (int i = 0; i < 600 && (host.Play.GameRunning() || joiner.Play.GameRunning()); ++i)
        Step(wire, host, joiner);
    for (TSide* side : {&host, &joiner}) {
        const auto it = std::find_if(side->Notices.begin(), side->Notices.end(),
                                     [](const TNetNotice& n) { return n.Kind == TNetNotice::WentApart; });
        ASSERT_NE(it, side->Notices.end());
        EXPECT_EQ(it->Text, "THE GAMES WENT APART");
        EXPECT_EQ(it->Tick, NetHashInterval);
        EXPECT_FALSE(side->Play.GameRunning());
    }
}

// Garbage on the wire changes nothing; a peer that vanishes mid-game is noticed on the other
// side within the transport's timeout, and its game ends.
TEST_F(NetPlayTest, GarbageIsIgnoredAndAVanishedPeerIsNoticed)
{
    TSimLinkOptions o;
    o.DelayMs = 30;
    o.Loss = 0.05;
    o.TimeoutMs = 3000;
    o.Seed = 21;
    TSimLink wire(o);
    TSide host(wire.Host(), true, 1), joiner(wire.Joiner(), false, 1);
    TNetStart start;
    ASSERT_TRUE(Connect(wire, host, joiner, start));
    std::mt19937 rng(5);
    for (int i = 0; i < 600; ++i) {
        // Random bytes, our magic with random bodies, and well-formed packets of another game
        // or with keys no player has.
        std::vector<uint8_t> junk(rng() % 80);
        for (uint8_t& b : junk)
            b = static_cast<uint8_t>(rng());
        if (i % 3 == 1 && junk.size() >= 4) {
            junk[0] = 'Q';
            junk[1] = 'V';
            junk[2] = NetProtocolVersion;
            junk[3] = static_cast<uint8_t>(1 + rng() % 13);
        }
        wire.Joiner().Send(i % 2 ? TNetChannel::Keys : TNetChannel::Reliable, junk);
        TNetKeys wrong;
        wrong.Game = static_cast<uint16_t>(start.Game + 1);
        wrong.Count = 3;
        wire.Joiner().Send(TNetChannel::Keys, EncodePacket(wrong));
        TNetKeys bits;
        bits.Game = start.Game;
        bits.FirstTick = static_cast<uint32_t>(joiner.Play.NextKeyTick());
        bits.Count = 1;
        bits.Keys[0] = 0x8000;
        wire.Joiner().Send(TNetChannel::Keys, EncodePacket(bits));
        Step(wire, host, joiner);
    }
    EXPECT_GT(host.Play.ConfirmedTicks(), 500);
    EXPECT_EQ(host.Play.ConfirmedHash(480), joiner.Play.ConfirmedHash(480));
    EXPECT_TRUE(host.Play.GameRunning());
    EXPECT_FALSE(Has(host, TNetNotice::WentApart));

    wire.Cut();
    int frames = 0;
    while (frames < 600 && host.Play.GameRunning()) {
        Step(wire, host, joiner);
        ++frames;
    }
    EXPECT_FALSE(host.Play.GameRunning());
    EXPECT_TRUE(Has(host, TNetNotice::PeerLeft));
    EXPECT_TRUE(Has(joiner, TNetNotice::PeerLeft));
    EXPECT_LE(frames, 3000 / 16 + 10); // within the timeout, and a frame or two
}

} // namespace
