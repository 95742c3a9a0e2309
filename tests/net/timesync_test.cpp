// Time sync over a simulated link: two sides ticking at 60 a second, one started a few ticks
// before the other, each learn by how much they differ; forged and repeated pongs are ignored.
#include "net/simlink.h"
#include "net/timesync.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NetTimeSync, BothSidesLearnTheirLead)
{
    const struct {
        int delay, jitter, lead;
    } cases[] = {{0, 0, 0}, {25, 0, 5}, {50, 15, -8}, {75, 20, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lead);
        TSimLinkOptions o;
        o.DelayMs = c.delay;
        o.JitterMs = c.jitter;
        o.Loss = 0.05;
        o.Seed = 9;
        TSimLink link(o);
        link.Connect();
        TNetTransport* ends[2] = {&link.Host(), &link.Joiner()};
        TNetTimeSync sync[2];
        // The host's tick at ms t is t*60/1000 + lead; the joiner's t*60/1000.
        auto tickOf = [&](int side) {
            const int64_t base = link.Now() * 60 / 1000 + 20;
            return static_cast<uint32_t>(side == 0 ? base + c.lead : base);
        };
        for (int ms = 0; ms < 5000; ++ms) {
            for (int side = 0; side < 2; ++side) {
                TNetEvent e;
                while (ends[side]->Poll(e)) {
                    TNetMessage m;
                    if (e.Kind != TNetEventKind::Received || DecodePacket(e.Data, m) != TNetError::None)
                        continue;
                    if (auto* ping = std::get_if<TNetPing>(&m))
                        SendMessage(*ends[side], TNetTimeSync::Answer(*ping, tickOf(side)));
                    else
                        EXPECT_TRUE(sync[side].Pong(std::get<TNetPong>(m), link.Now(), tickOf(side)));
                }
                if (ms % 250 == 0 && ends[side]->Connected())
                    SendMessage(*ends[side], sync[side].Ping(link.Now(), tickOf(side)));
            }
            link.Advance(1);
        }
        ASSERT_TRUE(sync[0].Known() && sync[1].Known());
        // Whole ticks and the jitter blur each sample by a tick or so; the mean holds.
        EXPECT_NEAR(sync[0].TicksAhead(), c.lead, 1.0);
        EXPECT_NEAR(sync[1].TicksAhead(), -c.lead, 1.0);
        EXPECT_NEAR(sync[0].RoundTripMs(), 2 * c.delay, c.jitter + 1.0);
    }
}

TEST(NetTimeSync, PongsThatAnswerNoPingAreIgnored)
{
    TNetTimeSync sync;
    const TNetPing ping = sync.Ping(1000, 60);
    EXPECT_FALSE(sync.Pong({ping.Seq + 1, 60}, 1100, 66));                  // no such ping
    EXPECT_FALSE(sync.Pong({ping.Seq + TNetTimeSync::Samples, 60}, 1100, 66)); // same slot, other ping
    EXPECT_FALSE(sync.Pong({ping.Seq, 60}, 900, 66));                       // before it was sent
    EXPECT_FALSE(sync.Known());
    EXPECT_TRUE(sync.Pong({ping.Seq, 60}, 1100, 66));
    EXPECT_FALSE(sync.Pong({ping.Seq, 60}, 1200, 72)); // answered twice
    EXPECT_DOUBLE_EQ(sync.RoundTripMs(), 100);
    EXPECT_DOUBLE_EQ(sync.TicksAhead(), 66 - (60 + 3)); // 50 ms is 3 ticks
}
