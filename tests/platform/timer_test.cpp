#include "platform/timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// A timer on a fake clock that records what each pass ran.
struct TFakeLoop {
    TPowerTimer Timer;
    double Clock = 100.0;
    std::string Log; // 'R' per render, 'P' per process tick

    TFakeLoop()
    {
        Timer.Now = [this] { return Clock; };
        Timer.OnRender = [this] { Log += 'R'; };
        Timer.OnProcess = [this] { Log += 'P'; };
        Timer.MayProcess = true;
        Timer.MayRender = true;
        Timer.Pass(); // the first pass has nothing to measure from
        Log.clear();
    }
    std::string PassAfter(double seconds)
    {
        Log.clear();
        Clock += seconds;
        Timer.Pass();
        return Log;
    }
};
} // namespace

TEST(TickLedger, OwedTicksFollowTheRoundedPassRate)
{
    struct TCase {
        double seconds;
        long long rate;
        double owedAfterOnePass;
    };
    const TCase cases[] = {
        {1.0 / 60, 60, 1.0},
        {1.0 / 120, 120, 0.5},
        {0.017, 59, 60.0 / 59},      // 58.8 passes per second rounds to 59
        {0.05, 20, 3.0},
        {0.4, 2, 8.0},               // 2.5 per second: the half goes to the even 2; 30 owed, cut to 8
        {1.0, 1, 8.0},
        {1.99, 1, 8.0},
        {2.0, 0, 1.0},               // a rate of 0 owes exactly one tick
        {5.0, 0, 1.0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PassesPerSecond(c.seconds), c.rate) << c.seconds;
        TTickLedger ledger;
        ledger.AddPass(c.seconds, 60);
        EXPECT_DOUBLE_EQ(ledger.Owed(), c.owedAfterOnePass) << c.seconds;
    }
}

TEST(TickLedger, LongPassResetsAnyBacklogToOne)
{
    TTickLedger ledger;
    ledger.AddPass(0.1, 60); // 6 owed
    ledger.AddPass(3.0, 60);
    EXPECT_DOUBLE_EQ(ledger.Owed(), 1.0);
}

TEST(TickLedger, FractionIsKeptForTheNextPass)
{
    TTickLedger ledger;
    ledger.AddPass(1.0 / 144, 60); // 60/144 = 0.4167
    EXPECT_EQ(ledger.TakeWhole(), 0);
    ledger.AddPass(1.0 / 144, 60);
    EXPECT_EQ(ledger.TakeWhole(), 0);
    ledger.AddPass(1.0 / 144, 60); // 1.25
    EXPECT_EQ(ledger.TakeWhole(), 1);
    EXPECT_NEAR(ledger.Owed(), 0.25, 1e-12);
}

TEST(PowerTimer, ProcessesEachWholeTickThenRendersOnce)
{
    TFakeLoop loop;
    EXPECT_EQ(loop.PassAfter(1.0 / 60), "PR");
    EXPECT_EQ(loop.PassAfter(0.05), "PPPR");
    // A stall: at most 8 ticks, and the frame shows where they leave the world.
    EXPECT_EQ(loop.PassAfter(0.5), "PPPPPPPPR");
    // A pass of 2 s or more owes exactly one tick.
    EXPECT_EQ(loop.PassAfter(2.5), "PR");
    // The order the loop had before frames were drawn between ticks.
    loop.Timer.RenderFirst = true;
    EXPECT_EQ(loop.PassAfter(0.05), "RPPP");
}

TEST(PowerTimer, FrameSeesTheFractionOwedAfterItsTicks)
{
    // 144 Hz: 5/12 of a tick a pass. Each frame's time lies that fraction past the last tick,
    // and it grows by 5/12 from one frame to the next, a whole tick counted where one was played.
    TFakeLoop loop;
    std::vector<double> seen;
    loop.Timer.OnRender = [&] { seen.push_back(loop.Timer.Fraction()); };
    int ticks = 0;
    loop.Timer.OnProcess = [&] { ++ticks; };
    double last = 0;
    for (int i = 0; i < 24; ++i) {
        seen.clear();
        loop.Clock += 1.0 / 144;
        loop.Timer.Pass();
        ASSERT_EQ(seen.size(), 1u);
        const double time = ticks + seen[0];
        EXPECT_GE(seen[0], 0.0);
        EXPECT_LT(seen[0], 1.0);
        if (i > 0) {
            EXPECT_NEAR(time - last, 5.0 / 12, 1e-9) << i;
        }
        last = time;
    }
    EXPECT_EQ(ticks, 10);
}

TEST(PowerTimer, SixtyTicksPerSecondAtAnyFrameRate)
{
    for (double hz : {30.0, 60.0, 75.0, 144.0, 240.0}) {
        TFakeLoop loop;
        int ticks = 0, frames = 0;
        for (int i = 0; i < static_cast<int>(hz) * 10; ++i) {
            const std::string log = loop.PassAfter(1.0 / hz);
            ticks += static_cast<int>(std::count(log.begin(), log.end(), 'P'));
            frames += static_cast<int>(std::count(log.begin(), log.end(), 'R'));
        }
        EXPECT_NEAR(ticks, 600, 1) << hz;
        EXPECT_EQ(frames, static_cast<int>(hz) * 10) << hz;
    }
}

TEST(PowerTimer, InactiveApplicationStopsFramesButNotTicks)
{
    TFakeLoop loop;
    loop.Timer.AppDeactivated();
    EXPECT_FALSE(loop.Timer.MayRender);
    EXPECT_TRUE(loop.Timer.MayProcess);
    EXPECT_EQ(loop.PassAfter(1.0 / 30), "PP");
    loop.Timer.AppActivated();
    EXPECT_EQ(loop.PassAfter(1.0 / 60), "PR");
}

TEST(PowerTimer, WaitsUntilTheNextTickOrFrameSlotAndNeverSpins)
{
    TFakeLoop loop;
    loop.PassAfter(1.0 / 120); // half a tick owed
    // Rendering: the next frame slot of a 120 Hz display comes first.
    EXPECT_NEAR(loop.Timer.WaitSeconds(120), 1.0 / 120, 1e-9);
    // Without a known refresh rate the frame slot is 1/60 s: the owed tick is due sooner.
    EXPECT_NEAR(loop.Timer.WaitSeconds(0), 0.5 / 60, 1e-9);
    loop.Timer.AppDeactivated();
    EXPECT_NEAR(loop.Timer.WaitSeconds(240), 0.5 / 60, 1e-9);
    // Time already spent in the pass is not waited again.
    loop.Clock += 0.004;
    EXPECT_NEAR(loop.Timer.WaitSeconds(240), 0.5 / 60 - 0.004, 1e-9);
    loop.Clock += 1.0;
    EXPECT_EQ(loop.Timer.WaitSeconds(240), 0.0);
}

TEST(PowerTimer, SpeedRunsTheSameLoopThatManyTimesFaster)
{
    // At a 60 Hz display: Speed ticks a frame, the long-pass tick and the cap scaled alike.
    for (int speed : {1, 4, 8}) {
        TFakeLoop loop;
        loop.Timer.Speed = speed;
        const std::string ticks(speed, 'P');
        EXPECT_EQ(loop.PassAfter(1.0 / 60), ticks + "R") << speed;
        EXPECT_EQ(loop.PassAfter(0.05), ticks + ticks + ticks + "R") << speed;
        EXPECT_EQ(loop.PassAfter(0.5), std::string(8 * speed, 'P') + "R") << speed;
        EXPECT_EQ(loop.PassAfter(2.5), ticks + "R") << speed;
        // Ten seconds at 144 Hz: 600 * speed ticks, one frame a pass.
        int processed = 0;
        for (int i = 0; i < 1440; ++i) {
            const std::string log = loop.PassAfter(1.0 / 144);
            processed += static_cast<int>(std::count(log.begin(), log.end(), 'P'));
            ASSERT_EQ(log.back(), 'R');
        }
        EXPECT_NEAR(processed, 600 * speed, 1) << speed;
    }
}

TEST(PowerTimer, FasterLoopWakesWhenSpeedTicksAreOwed)
{
    TFakeLoop loop;
    loop.Timer.Speed = 8;
    loop.PassAfter(1.0 / 120); // 4 ticks owed and processed, nothing left
    EXPECT_NEAR(loop.Timer.Ledger().Owed(), 0.0, 1e-9);
    // Eight ticks of 1/480 s fall due a sixtieth of a second after the pass, after the frame slot
    // of a 120 Hz display, before that of a 30 Hz one.
    EXPECT_NEAR(loop.Timer.WaitSeconds(120), 1.0 / 120, 1e-9);
    EXPECT_NEAR(loop.Timer.WaitSeconds(30), 1.0 / 60, 1e-9);
    loop.Timer.AppDeactivated();
    EXPECT_NEAR(loop.Timer.WaitSeconds(240), 1.0 / 60, 1e-9);
    // A fraction owed shortens the wait by its share of a fast tick.
    loop.Timer.AppActivated();
    loop.PassAfter(1.0 / 144); // 60 * 8 / 144 = 3.333: 0.333 left
    EXPECT_NEAR(loop.Timer.WaitSeconds(30), (8 - 1.0 / 3) / 480, 1e-9);
}
