// The simulated link keeps ENet's promises on a bad wire: reliable packets all arrive, once and
// in order, after their delay; key packets never arrive twice or out of order when sequenced;
// goodbyes and vanishings reach each end as they would; one seed gives one run.
#include "net/simlink.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> Bytes(uint32_t n) { return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)}; }
uint32_t Number(const std::vector<uint8_t>& b) { return b[0] | (b[1] << 8); }

struct TArrival {
    int64_t At;
    TNetChannel Channel;
    uint32_t Number;
    bool operator==(const TArrival&) const = default;
};

// Sends `count` packets on each channel, one every 10 ms from the host once connected, and lists
// what reaches the joiner.
std::vector<TArrival> Carry(const TSimLinkOptions& options, uint32_t count)
{
    TSimLink link(options);
    link.Connect();
    std::vector<TArrival> got;
    TNetEvent e;
    uint32_t sent = 0;
    for (int step = 0; step < static_cast<int>(count) + 200; ++step) {
        while (link.Host().Poll(e)) {
        }
        while (link.Joiner().Poll(e))
            if (e.Kind == TNetEventKind::Received)
                got.push_back({link.Now(), e.Channel, Number(e.Data)});
        if (sent < count && link.Host().Connected()) {
            link.Host().Send(TNetChannel::Reliable, Bytes(sent));
            link.Host().Send(TNetChannel::Keys, Bytes(sent++));
        }
        link.Advance(10);
    }
    return got;
}

} // namespace

TEST(NetSimLink, ChannelsKeepTheirPromisesOnABadWire)
{
    const TSimLinkOptions bad{60, 20, 0.2, 0.2, 0.2, true, 3000, 5};
    const std::vector<TArrival> got = Carry(bad, 300);
    uint32_t nextReliable = 0;
    int64_t lastKey = -1;
    int keys = 0;
    for (const TArrival& a : got) {
        if (a.Channel == TNetChannel::Reliable) {
            ASSERT_EQ(a.Number, nextReliable++);
            ASSERT_GE(a.At - 10 * static_cast<int64_t>(a.Number), 60 + 40); // never faster than the wire
        } else {
            ASSERT_GT(static_cast<int64_t>(a.Number), lastKey); // sequenced: no repeats, no going back
            lastKey = a.Number;
            ++keys;
        }
    }
    EXPECT_EQ(nextReliable, 300u);
    EXPECT_GT(keys, 100); // losses, and packets overtaken (by jitter too) are dropped
    EXPECT_LT(keys, 260);
    EXPECT_EQ(Carry(bad, 300), got); // the same seed, the same run

    // Unsequenced, the receiver sees the wire's doubles and reorders itself.
    TSimLinkOptions raw = bad;
    raw.Sequenced = false;
    int doubles = 0, backwards = 0;
    std::vector<int> seen(300, 0);
    lastKey = -1;
    for (const TArrival& a : Carry(raw, 300))
        if (a.Channel == TNetChannel::Keys) {
            doubles += seen[a.Number]++ > 0;
            backwards += static_cast<int64_t>(a.Number) < lastKey;
            lastKey = a.Number;
        }
    EXPECT_GT(doubles, 10);
    EXPECT_GT(backwards, 10);
}

TEST(NetSimLink, GoodbyesAndVanishingsReachBothEnds)
{
    TSimLinkOptions o;
    o.DelayMs = 50;
    o.TimeoutMs = 3000;
    TSimLink link(o);
    link.Connect();
    TNetEvent e;
    EXPECT_FALSE(link.Joiner().Poll(e)); // not yet: the connection takes its delay
    link.Advance(50);
    ASSERT_TRUE(link.Host().Poll(e));
    EXPECT_EQ(e.Kind, TNetEventKind::Connected);
    ASSERT_TRUE(link.Joiner().Poll(e));
    EXPECT_EQ(e.Kind, TNetEventKind::Connected);

    link.Joiner().Send(TNetChannel::Reliable, Bytes(1));
    link.Joiner().Disconnect(); // the packet before it still arrives, then the goodbye
    ASSERT_TRUE(link.Joiner().Poll(e));
    EXPECT_EQ(e.Kind, TNetEventKind::Disconnected);
    EXPECT_EQ(e.End, TNetEnd::Left);
    EXPECT_FALSE(link.Joiner().Connected());
    link.Advance(50);
    ASSERT_TRUE(link.Host().Poll(e));
    EXPECT_EQ(e.Kind, TNetEventKind::Received);
    ASSERT_TRUE(link.Host().Poll(e));
    EXPECT_EQ(e.Kind, TNetEventKind::Disconnected);
    EXPECT_EQ(e.End, TNetEnd::Left);
    EXPECT_FALSE(link.Host().Poll(e));

    // Connected again, then the wire dies: both ends learn it after the timeout, not before.
    link.Connect();
    link.Advance(50);
    while (link.Host().Poll(e) || link.Joiner().Poll(e)) {
    }
    ASSERT_TRUE(link.Host().Connected() && link.Joiner().Connected());
    link.Host().Send(TNetChannel::Reliable, Bytes(2));
    link.Cut();
    link.Advance(2999);
    EXPECT_FALSE(link.Host().Poll(e));
    EXPECT_FALSE(link.Joiner().Poll(e)); // the packet in flight died with the wire
    link.Advance(1);
    for (TNetTransport* end : {&link.Host(), &link.Joiner()}) {
        ASSERT_TRUE(end->Poll(e));
        EXPECT_EQ(e.Kind, TNetEventKind::Disconnected);
        EXPECT_EQ(e.End, TNetEnd::TimedOut);
        EXPECT_FALSE(end->Connected());
    }
}
