// Keys with their repeats: over a simulated link that loses, delays, doubles and reorders
// packets, every tick's keys arrive, unchanged, and soon; the inbox refuses what makes no sense.
#include "net/keys.h"
#include "net/simlink.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The keys a side presses at a tick: changing often, using all 16 bits.
uint16_t KeysOf(int side, uint32_t tick) { return static_cast<uint16_t>((tick * 2654435761u + static_cast<uint32_t>(side) * 40503u) >> 16); }

struct TSide {
    TNetTransport* Link = nullptr;
    int Index = 0;
    TKeyOutbox Out;
    TKeyInbox In;
    std::vector<int64_t> ArrivedAt; // when each of the other side's ticks first became usable
    int Refused = 0;

    void Receive(int64_t now)
    {
        TNetEvent e;
        while (Link->Poll(e)) {
            if (e.Kind != TNetEventKind::Received)
                continue;
            TNetMessage m;
            ASSERT_EQ(DecodePacket(e.Data, m), TNetError::None);
            const TNetKeys& k = std::get<TNetKeys>(m);
            if (!In.Take(k))
                ++Refused;
            Out.Confirm(k.Received);
            while (ArrivedAt.size() < In.Received())
                ArrivedAt.push_back(now);
        }
    }
};

} // namespace

TEST(NetKeys, EveryTickArrivesOverABadLink)
{
    const struct {
        const char* what;
        TSimLinkOptions link;
    } cases[] = {
        {"clean, no delay", {}},
        {"5% loss, 50 ms", {50, 0, 0.05, 0, 0, true, 3000, 1}},
        {"5% loss and reordering, 75 ms and jitter", {75, 20, 0.05, 0, 0.1, true, 3000, 2}},
        {"reordered and doubled, unsequenced", {40, 30, 0.05, 0.1, 0.2, false, 3000, 3}},
        {"30% loss, 150 ms", {150, 10, 0.30, 0.05, 0.05, true, 3000, 4}},
    };
    constexpr uint32_t Ticks = 1200; // 20 s of play
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSimLink link(c.link);
        TSide sides[2];
        sides[0].Link = &link.Host();
        sides[1].Link = &link.Joiner();
        sides[1].Index = 1;
        link.Connect();
        std::vector<int64_t> tickTime;
        // Ticks at 60 a second on the virtual clock, then a second more of sending to drain.
        for (uint32_t t = 0; t < Ticks + 60; ++t) {
            const int64_t now = static_cast<int64_t>(t) * 1000 / 60;
            link.Advance(now - link.Now());
            tickTime.push_back(now);
            for (TSide& s : sides) {
                s.Receive(now);
                if (t < Ticks)
                    s.Out.Add(KeysOf(s.Index, t));
                if (link.Host().Connected())
                    SendMessage(*s.Link, s.Out.Packet(0, s.In.Received()));
            }
        }
        for (TSide& s : sides) {
            const int other = 1 - s.Index;
            ASSERT_EQ(s.In.Received(), Ticks);
            EXPECT_EQ(s.Refused, 0);
            int64_t late = 0;
            for (uint32_t t = 0; t < Ticks; ++t) {
                ASSERT_EQ(s.In.At(t), KeysOf(other, t)) << "tick " << t;
                late = std::max(late, s.ArrivedAt[t] - tickTime[t]);
            }
            // Without loss a tick arrives one trip (and jitter) after it was played; each lost packet
            // in a row costs one more tick. At 30% loss the repeats still bring every tick within
            // a quarter of a second.
            EXPECT_LE(late, c.link.DelayMs + c.link.JitterMs + (c.link.Loss > 0.1 ? 250 : 120));
            EXPECT_EQ(s.Out.Confirmed(), Ticks); // confirmations came back too
        }
        // The repeats stay short: a packet carries about one round trip of ticks.
        EXPECT_LT(link.HostStats().Bytes / (Ticks + 60), 30u + 2u * (2u * static_cast<unsigned>(c.link.DelayMs) / 16u + 6u));
    }
}

TEST(NetKeys, OutboxSendsTheOldestUnconfirmedTicksAndForgetsConfirmedOnes)
{
    TKeyOutbox out;
    for (uint16_t t = 0; t < 40; ++t)
        out.Add(static_cast<uint16_t>(t + 100));
    TNetKeys p = out.Packet(3, 17);
    EXPECT_EQ(p.Game, 3);
    EXPECT_EQ(p.Received, 17u);
    EXPECT_EQ(p.FirstTick, 0u);
    EXPECT_EQ(p.Count, NetMaxKeyTicks); // a long backlog goes oldest first, so nothing is skipped
    EXPECT_EQ(p.Keys[31], 131);
    out.Confirm(30);
    out.Confirm(12); // stale
    out.Confirm(41); // more than was ever sent: ignored
    p = out.Packet(3, 0);
    EXPECT_EQ(p.FirstTick, 30u);
    EXPECT_EQ(p.Count, 10);
    EXPECT_EQ(p.Keys[0], 130);
    out.Confirm(40);
    EXPECT_EQ(out.Packet(3, 0).Count, 0); // a bare confirmation
}

TEST(NetKeys, InboxRefusesContradictionsAndPacketsFarAhead)
{
    TKeyInbox in;
    TNetKeys p{0, 0, 0, 3, {1, 2, 3}};
    ASSERT_TRUE(in.Take(p));
    EXPECT_EQ(in.Received(), 3u);
    TNetKeys gap{0, 0, 5, 2, {6, 7}};
    ASSERT_TRUE(in.Take(gap));
    EXPECT_EQ(in.Received(), 3u); // tick 3 and 4 still missing
    TNetKeys changed{0, 0, 2, 2, {9, 4}}; // tick 2 was 3
    EXPECT_FALSE(in.Take(changed));
    EXPECT_EQ(in.Received(), 3u); // and tick 3 of that packet was not taken either
    // The window ends Window ticks past the first missing tick: a packet may end exactly there,
    // not one past it.
    TNetKeys far{0, 0, 3 + TKeyInbox::Window, 1, {1}};
    EXPECT_FALSE(in.Take(far));
    TNetKeys edge{0, 0, 3 + TKeyInbox::Window - 2, 2, {1, 1}};
    EXPECT_TRUE(in.Take(edge));
    TNetKeys fill{0, 0, 3, 2, {4, 5}};
    ASSERT_TRUE(in.Take(fill));
    EXPECT_EQ(in.Received(), 7u);
    EXPECT_EQ(in.At(6), 7);
    in.Forget(5);
    EXPECT_EQ(in.Forgotten(), 5u);
    EXPECT_EQ(in.At(5), 6);
    EXPECT_TRUE(in.Take(p)); // a late repeat of forgotten ticks is harmless
    EXPECT_EQ(in.Received(), 7u);
}
