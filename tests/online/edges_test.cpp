// The edges of the conversation's rules, each held exactly where a working program reaches it:
// the furthest its keys run ahead, the furthest pause it can have left, the keys of a game's
// first ticks, and a tap on a tick given up to let the other side catch up. The numbers are
// written out here, not taken from the rules' constants, so that a rule moved by one is seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "counter_game.h"
#include "net/simlink.h"
#include "online/netplay.h"

namespace {

const TNetFingerprint Print{"1.0.0", 2, 77, 99};
constexpr int FrameMs = 17;

TNetSettings Settings()
{
    TNetSettings s;
    s.FrogCount = 2;
    s.Frogs[0] = {0, 0};
    s.Frogs[1] = {1, 1};
    s.WorldWidth = 640;
    return s;
}

// One machine's side over one end of the link, with its game.
struct TSide {
    TSide(TNetTransport& t, bool host, int delay) : Play(t, host, Print, delay) {}
    TNetPlay Play;
    TCounterGame Game;
    bool Broken = false;
    // The network's work; then, unless `hold`, a tick of the game with these keys.
    void Frame(int64_t now, uint8_t keys = 0, bool hold = false)
    {
        Play.Pump(now);
        Notices();
        if (!hold && Play.GameRunning() && !Play.Paused()) {
            Play.GameTick(keys, false, now);
            Notices();
        }
        Play.TakeEffects();
    }
    void Notices()
    {
        for (const TNetNotice& n : Play.TakeNotices()) {
            if (n.Kind == TNetNotice::GameStarted)
                Play.BeginGame(Game, n.Start);
            Broken = Broken || n.Kind == TNetNotice::WentApart;
        }
    }
};

// Two working sides playing one game: the host at input delay `hostDelay`, the joiner at
// `joinerDelay`.
struct TPair {
    TPair(int hostDelay, int joinerDelay) : Host(link.Host(), true, hostDelay), Joiner(link.Joiner(), false, joinerDelay)
    {
        link.Connect();
        for (int i = 0; i < 60 && !(Host.Play.Ready() && Joiner.Play.Ready()); ++i)
            Both();
        const std::optional<TNetStart> start = Host.Play.StartGame(5, Settings());
        if (start)
            Host.Play.BeginGame(Host.Game, *start);
        for (int i = 0; i < 10 && !Joiner.Play.GameRunning(); ++i)
            Both();
    }
    void Both(uint8_t hostKeys = 0)
    {
        link.Advance(FrameMs);
        Host.Frame(link.Now(), hostKeys);
        Joiner.Frame(link.Now());
    }
    TSimLink link{TSimLinkOptions{20, 0, 0, 0, 0, true, 3000, 3}};
    TSide Host, Joiner;
};

// A side and, at the link's other end, messages written by hand.
struct TScripted {
    explicit TScripted(int delay) : Side(link.Host(), true, delay)
    {
        link.Connect();
        for (int i = 0; i < 10 && !link.Joiner().Connected(); ++i)
            Frame();
        Say(TNetHello{Print});
        for (int i = 0; i < 10 && !Side.Play.Ready(); ++i)
            Frame();
        if (const std::optional<TNetStart> start = Side.Play.StartGame(5, Settings()))
            Side.Play.BeginGame(Side.Game, *start);
    }
    void Say(const TNetMessage& m) { SendMessage(link.Joiner(), m); }
    // The network's work alone: the side reads no keys of its own meanwhile.
    void Frame()
    {
        link.Advance(FrameMs);
        Side.Frame(link.Now(), 0, true);
        TNetEvent e;
        while (link.Joiner().Poll(e)) {
        }
    }
    TSimLink link{TSimLinkOptions{}};
    TSide Side;
};

TEST(ConversationEdges, AJoinerAtTheMostInputDelayRunsNineteenTicksOfKeysAhead)
{
    TPair pair(1, 3);
    ASSERT_TRUE(pair.Joiner.Play.GameRunning());
    for (int i = 0; i < 60; ++i)
        pair.Both();
    // The host stands (its machine is busy): it still hears the joiner, who plays on as far
    // as a side may, reading its keys three ticks ahead of those it plays.
    const int64_t hostKeys = pair.Host.Play.NextKeyTick();
    for (int i = 0; i < 120; ++i) {
        pair.link.Advance(FrameMs);
        pair.Host.Frame(pair.link.Now(), 0, true);
        pair.Joiner.Frame(pair.link.Now());
    }
    EXPECT_EQ(pair.Joiner.Play.NextKeyTick() - hostKeys, 19) << "the joiner's keys ahead of the host's";
    EXPECT_FALSE(pair.Host.Broken) << "the host refused keys a working joiner sent";
    // And the game goes on together once the host does.
    for (int i = 0; i < 60; ++i)
        pair.Both();
    EXPECT_GT(pair.Host.Play.ConfirmedTicks(), hostKeys + 19);
    EXPECT_FALSE(pair.Host.Broken || pair.Joiner.Broken);
}

TEST(ConversationEdges, KeysOfTheFirstTicksReachNineteenTicksAtInputDelayZero)
{
    // Before the side has read a key of its own: the other side's keys up to tick 19 (not
    // including it) may already be on their way; one more is from a broken sender.
    for (const uint8_t count : {19, 20}) {
        SCOPED_TRACE(testing::Message() << count << " ticks");
        TScripted s(0);
        ASSERT_TRUE(s.Side.Play.GameRunning());
        ASSERT_EQ(s.Side.Play.NextKeyTick(), 0);
        TNetKeys keys;
        keys.Game = s.Side.Play.GameNumber();
        keys.FirstTick = 0;
        keys.Count = count;
        s.Say(keys);
        for (int i = 0; i < 5; ++i)
            s.Frame();
        EXPECT_EQ(s.Side.Broken, count > 19);
    }
}

TEST(ConversationEdges, APauseLeftAheadIsKeptUpToFifteenTicksBeyondOurKeys)
{
    // The other side may have stood at most MaxLead (15) ticks beyond the keys of ours it holds.
    TScripted s(1);
    ASSERT_TRUE(s.Side.Play.GameRunning());
    const int64_t ours = s.Side.Play.NextKeyTick();
    const uint16_t game = s.Side.Play.GameNumber();
    s.Say(TNetContinue{game, static_cast<uint32_t>(ours + 15)});
    s.Frame();
    EXPECT_EQ(s.Side.Play.Held().Continues, 1u) << "a pause the other side can have left";
    s.Say(TNetContinue{game, static_cast<uint32_t>(ours + 16)});
    s.Frame();
    EXPECT_EQ(s.Side.Play.Held().Continues, 1u) << "a pause beyond where the other side can stand";
    EXPECT_FALSE(s.Side.Broken);
}

TEST(ConversationEdges, ATapOnATickGivenUpToLetTheOtherSideCatchUpIsPlayedOnce)
{
    constexpr uint8_t Tongue = 1u << 4;
    TPair pair(1, 1);
    ASSERT_TRUE(pair.Joiner.Play.GameRunning());
    // The host's machine ran on alone for a while: it is ahead and gives up every fourth tick.
    for (int i = 0; i < 20; ++i) {
        pair.link.Advance(FrameMs);
        pair.Host.Frame(pair.link.Now());
    }
    int64_t slowed = pair.Host.Play.Stats().Slowed;
    for (int i = 0; i < 300 && pair.Host.Play.Stats().Slowed == slowed; ++i)
        pair.Both();
    ASSERT_GT(pair.Host.Play.Stats().Slowed, slowed) << "the host never gave a tick up";
    for (int i = 0; i < 3; ++i)
        pair.Both();
    // The fourth tick since is given up: the tongue is tapped on it alone.
    slowed = pair.Host.Play.Stats().Slowed;
    const int64_t tick = pair.Host.Play.NextKeyTick();
    pair.Both(Tongue);
    ASSERT_EQ(pair.Host.Play.Stats().Slowed, slowed + 1) << "the tick tapped on was played";
    ASSERT_EQ(pair.Host.Play.NextKeyTick(), tick);
    for (int i = 0; i < 200 && pair.Host.Play.ConfirmedTicks() <= tick + 1; ++i)
        pair.Both();
    ASSERT_GT(pair.Host.Play.ConfirmedTicks(), tick + 1);
    EXPECT_EQ(pair.Host.Play.ConfirmedActions(tick) & 0x1F, Tongue) << "the tap is played on the next tick read";
    EXPECT_EQ(pair.Host.Play.ConfirmedActions(tick + 1) & 0x1F, 0) << "and once";
}

} // namespace
