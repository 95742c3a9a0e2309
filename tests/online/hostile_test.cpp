// One side of a network game against a hostile other side that speaks the protocol by hand
// over the simulated link: whatever it sends, the side's holdings stay within a small bound,
// and it ends where it must (the game over with a notice, or the stranger dropped), never
// stuck. The side's game is a counter, not the pond: only the conversation is under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/rollback.h"
#include "net/simlink.h"
#include "counter_game.h"
#include "online/netplay.h"
#include "shell/replay_file.h"

namespace {

const TNetFingerprint Print{"1.0.0", 2, 77, 99};

TNetSettings Settings(uint16_t width = 640)
{
    TNetSettings s;
    s.FrogCount = 2;
    s.Frogs[0] = {0, 0};
    s.Frogs[1] = {1, 1};
    s.WorldWidth = width;
    return s;
}

// Most a side may hold for the other side's messages at any time, whatever they are: the keys
// of NetMaxKeysAhead ticks twice over (in the inbox, then early in the session), the Escapes
// among them, a few pauses and hashes, and the notices of one frame.
constexpr size_t HeldBound = 4 * NetMaxKeysAhead + 16;

// The side under attack (`Side`, on one end of the link) and the attacker (the other end).
class HostileTest : public ::testing::Test {
public: // the cases' attacks reach in
    void Open(bool sideHosts, int delayMs = 20)
    {
        TSimLinkOptions o;
        o.DelayMs = delayMs;
        o.Seed = 4;
        link_ = std::make_unique<TSimLink>(o);
        hosts_ = sideHosts;
        side_ = std::make_unique<TNetPlay>(sideHosts ? link_->Host() : link_->Joiner(), sideHosts, Print, 1);
        link_->Connect();
    }
    TNetTransport& Attacker() { return hosts_ ? link_->Joiner() : link_->Host(); }
    void Say(const TNetMessage& m) { SendMessage(Attacker(), m); }

    // 1/60 s: the side's network work and one tick of its game with no key down.
    void Frame()
    {
        link_->Advance(17);
        side_->Pump(link_->Now());
        Notices();
        if (side_->GameRunning() && !side_->Paused()) {
            side_->GameTick(0, false, link_->Now());
            Notices();
        }
        side_->TakeEffects();
        most_ = std::max(most_, side_->Held().Total());
        if (player_) {
            player_->Pump(link_->Now());
            return;
        }
        TNetEvent e;
        while (Attacker().Poll(e))
            heard_.push_back(e);
    }
    void Notices()
    {
        for (TNetNotice& n : side_->TakeNotices()) {
            if (n.Kind == TNetNotice::GameStarted)
                side_->BeginGame(game_, n.Start);
            if (n.Kind == TNetNotice::WentApart && brokenAt_ < 0)
                brokenAt_ = link_->Now();
            notices_.push_back(std::move(n));
        }
    }
    // Frames until `done`, at most `limit` of them; false if it never came.
    bool Until(const std::function<bool()>& done, int limit = 600)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Frame();
        return done();
    }

    // The attacker greets with the side's own fingerprint; then a game starts, whoever hosts.
    void GreetAndStart()
    {
        ASSERT_TRUE(Until([&] { return Attacker().Connected(); }));
        Say(TNetHello{Print});
        ASSERT_TRUE(Until([&] { return side_->Ready(); }));
        if (hosts_) {
            const std::optional<TNetStart> start = side_->StartGame(7, Settings());
            ASSERT_TRUE(start.has_value());
            side_->BeginGame(game_, *start);
        } else {
            Say(TNetStart{1, 7, Settings()});
            ASSERT_TRUE(Until([&] { return side_->GameRunning(); }));
        }
    }

    // The attacker's keys up to (not including) `end`, from tick 0, in packets of the most ticks.
    void KeysUpTo(uint32_t end, uint32_t from = 0)
    {
        keysSent_ = std::max(keysSent_, end);
        for (uint32_t first = from; first < end; first += NetMaxKeyTicks) {
            TNetKeys k;
            k.Game = side_->GameNumber();
            k.Received = static_cast<uint32_t>(side_->NextKeyTick());
            k.FirstTick = first;
            k.Count = static_cast<uint8_t>(std::min<uint32_t>(NetMaxKeyTicks, end - first));
            Say(k);
        }
    }

    bool Has(TNetNotice::TKind kind, const std::string& text = {}) const
    {
        return std::any_of(notices_.begin(), notices_.end(),
                           [&](const TNetNotice& n) { return n.Kind == kind && (text.empty() || n.Text == text); });
    }

    std::unique_ptr<TSimLink> link_;
    std::unique_ptr<TNetPlay> side_;
    bool hosts_ = true;
    TCounterGame game_;
    std::vector<TNetNotice> notices_;
    std::vector<TNetEvent> heard_;
    size_t most_ = 0;
    uint32_t keysSent_ = 0; // the attacker's key ticks so far
    TNetPlay* player_ = nullptr; // a real player in the attacker's place
    int64_t brokenAt_ = -1; // when the side first said the game is over
};

// Each attack, once the game runs: first what a working program may send at the very edge of
// the rules (the game goes on), then what none sends. Keys beyond the rules, or more pauses left
// ahead than can be, end the game at once saying the other side is broken; hashes beyond what
// may be are dropped. The side holds little all the while.
TEST_F(HostileTest, MessagesBeyondTheRulesPileNothingUp)
{
    struct Case {
        const char* Name;
        bool SideHosts;
        std::function<void(HostileTest&)> Edge;  // each frame while the game must go on
        std::function<void(HostileTest&)> Flood; // each frame after
        bool Ends;                               // the flood is broken, not just out of bounds
    };
    static const auto keysAtTheEdge = [](HostileTest& t) {
        // As far ahead as the other side may legally read its keys.
        t.KeysUpTo(static_cast<uint32_t>(t.side_->NextKeyTick() + NetMaxKeysAhead));
    };
    const Case cases[] = {
        {"keys far ahead, host", true, keysAtTheEdge,
         [](HostileTest& t) {
             // Contiguous keys on and on, 1,600 ticks a frame.
             t.KeysUpTo(t.keysSent_ + 50 * NetMaxKeyTicks, t.keysSent_);
         },
         true},
        {"keys far ahead, joiner", false, keysAtTheEdge,
         [](HostileTest& t) {
             // One tick beyond the edge.
             const auto end = static_cast<uint32_t>(t.side_->NextKeyTick() + NetMaxKeysAhead + 1);
             t.KeysUpTo(end, t.keysSent_);
         },
         true},
        {"hashes far ahead", true,
         [](HostileTest& t) {
             // Hashes of ticks confirmed here, again and again: nothing to keep.
             keysAtTheEdge(t);
             for (const auto tick : {60, 120, 180})
                 if (const auto h = t.side_->ConfirmedHash(tick))
                     for (int i = 0; i < 30; ++i)
                         t.Say(TNetHash{t.side_->GameNumber(), static_cast<uint32_t>(tick), *h});
         },
         [](HostileTest& t) {
             keysAtTheEdge(t);
             // Beyond our keys, even those sent while they travel.
             const auto first = static_cast<uint32_t>(t.side_->NextKeyTick() / NetHashInterval + 2);
             for (uint32_t i = 0; i < 250; ++i)
                 t.Say(TNetHash{t.side_->GameNumber(), (first + i) * NetHashInterval, 1});
         },
         false},
        {"continues far ahead", false,
         [](HostileTest& t) {
             // CONTINUE for pauses this side has passed: nothing to keep.
             keysAtTheEdge(t);
             for (int64_t i = 0; i < 100 && i <= t.side_->CurrentTick(); ++i)
                 t.Say(TNetContinue{t.side_->GameNumber(), static_cast<uint32_t>(t.side_->CurrentTick() - i)});
         },
         [](HostileTest& t) {
             keysAtTheEdge(t);
             const auto first = static_cast<uint32_t>(t.side_->CurrentTick() + 1);
             for (uint32_t i = 0; i < 250; ++i)
                 t.Say(TNetContinue{t.side_->GameNumber(), first + i});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        notices_.clear();
        most_ = 0;
        brokenAt_ = -1;
        keysSent_ = 0;
        heard_.clear();
        Open(c.SideHosts);
        GreetAndStart();
        for (int i = 0; i < 300; ++i) {
            c.Edge(*this);
            Frame();
        }
        ASSERT_TRUE(side_->GameRunning());
        ASSERT_FALSE(Has(TNetNotice::WentApart)) << notices_.back().Detail;
        EXPECT_GE(side_->ConfirmedTicks(), 250);
        const int64_t lastValid = link_->Now(), confirmed = side_->ConfirmedTicks();
        for (int i = 0; i < 120; ++i) {
            c.Flood(*this);
            Frame();
        }
        EXPECT_LE(most_, HeldBound);
        if (!c.Ends) {
            // Messages beyond what may be are dropped, and the game goes on.
            EXPECT_TRUE(side_->GameRunning());
            EXPECT_FALSE(Has(TNetNotice::WentApart));
            EXPECT_GE(side_->ConfirmedTicks(), confirmed + 60);
            continue;
        }
        const std::string broken = c.SideHosts ? "PLAYER 2 SENT BROKEN MESSAGES" : "PLAYER 1 SENT BROKEN MESSAGES";
        EXPECT_TRUE(Has(TNetNotice::WentApart, broken));
        EXPECT_FALSE(side_->GameRunning());
        // Within the frame the first broken message arrives in.
        EXPECT_GE(brokenAt_, lastValid);
        EXPECT_LE(brokenAt_ - lastValid, 17 + 20 + 17);
        // The other side is told to end its game too.
        EXPECT_TRUE(std::any_of(heard_.begin(), heard_.end(), [](const TNetEvent& e) {
            TNetMessage m;
            return e.Kind == TNetEventKind::Received && DecodePacket(e.Data, m) == TNetError::None &&
                   std::holds_alternative<TNetAbort>(m);
        }));
    }
}

// A host's Start with a pond wider than any recording holds is not taken (the joiner could not
// play back what it records); the widest a recording holds is.
TEST_F(HostileTest, AStartWithAPondWiderThanRecordingsHoldIsRefused)
{
    Open(false);
    ASSERT_TRUE(Until([&] { return Attacker().Connected(); }));
    Say(TNetHello{Print});
    ASSERT_TRUE(Until([&] { return side_->Ready(); }));
    Say(TNetStart{1, 7, Settings(static_cast<uint16_t>(ReplayMaxWorldWidth + 1))});
    Until([&] { return side_->GameRunning(); }, 30);
    EXPECT_FALSE(side_->GameRunning());
    EXPECT_FALSE(Has(TNetNotice::GameStarted));
    Say(TNetStart{2, 7, Settings(static_cast<uint16_t>(ReplayMaxWorldWidth))});
    ASSERT_TRUE(Until([&] { return side_->GameRunning(); }, 30));
    EXPECT_EQ(side_->GameNumber(), 2);
}

// A stranger who connects and never greets is dropped after NetHelloTimeoutMs, whichever side it
// is, and nobody is said to have left. Nobody is turned away for it: the seat is free again at
// once, and the real player (over ENet the only other one who holds the ticket) comes in
// straight after and plays.
TEST_F(HostileTest, AStrangerWhoNeverGreetsIsDropped)
{
    for (const bool sideHosts : {true, false}) {
        SCOPED_TRACE(sideHosts ? "the side hosts" : "the side joins");
        notices_.clear();
        Open(sideHosts);
        ASSERT_TRUE(Until([&] { return Attacker().Connected(); }));
        const int64_t connected = link_->Now();
        ASSERT_TRUE(Until([&] { return !Attacker().Connected(); }, 600));
        const TNetTransport& side = sideHosts ? link_->Host() : link_->Joiner();
        EXPECT_FALSE(side.Connected());
        EXPECT_GE(link_->Now() - connected, NetHelloTimeoutMs);
        EXPECT_LE(link_->Now() - connected, NetHelloTimeoutMs + 3 * 17 + 2 * 20);
        EXPECT_TRUE(Has(TNetNotice::Refused, "THE OTHER SIDE NEVER SAID HELLO"));
        EXPECT_FALSE(Has(TNetNotice::PeerLeft));
        if (!sideHosts)
            continue;
        const int64_t dropped = link_->Now();
        TNetPlay player(link_->Joiner(), false, Print, 1);
        player_ = &player;
        link_->Connect();
        Until([&] { return side_->Ready() && player.Ready(); }, 120);
        player_ = nullptr;
        EXPECT_TRUE(side_->Ready());
        EXPECT_TRUE(player.Ready());
        EXPECT_LE(link_->Now() - dropped, 200) << "the real player waited";
    }
}

// A connection whose link goes dead before it greeted was no player: a host does not say that
// player 2 left (it waits on as before), while a joiner is told that its host has gone.
TEST_F(HostileTest, AConnectionLostBeforeItGreetedWasNoPlayer)
{
    for (const bool sideHosts : {true, false}) {
        SCOPED_TRACE(sideHosts ? "the side hosts" : "the side joins");
        notices_.clear();
        Open(sideHosts);
        ASSERT_TRUE(Until([&] { return Attacker().Connected(); }));
        link_->Cut();
        const TNetTransport& side = sideHosts ? link_->Host() : link_->Joiner();
        ASSERT_TRUE(Until([&] { return !side.Connected(); }, 600));
        Frame();
        EXPECT_FALSE(Has(TNetNotice::Refused)) << "the link went before the greeting's time was up";
        EXPECT_EQ(Has(TNetNotice::PeerLeft), !sideHosts);
    }
}

} // namespace
