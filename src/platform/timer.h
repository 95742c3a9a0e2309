// The fixed-rate tick loop: 60 process ticks a second, rendering in between.
//
// What the game relies on:
// - each pass measures the time since the previous pass, rounds the passes per second to an
//   integer and adds FPS / that rate to the owed ticks; a rate of 0 (a pass of 2 s or more)
//   sets the owed ticks to 1; more than 8 owed are cut to 8;
// - the pass then processes once per whole owed tick (when MayProcess), keeping the fraction
//   for the next pass, and renders once (when MayRender); the two never overlap. Processing
//   first lets a frame show the ticks of its own pass: a press read by a tick is seen in that
//   pass's frame, not the next one's. The frame may draw the world the fraction still owed
//   past the state before the last tick (Fraction), so that frames between ticks move evenly;
//   at one tick per pass the fraction is 0;
// - deactivating the application switches MayRender off, activating it on again; MayProcess
//   is left alone, so ticks go on while no frame is drawn.
//
// The loop sleeps between passes rather than spinning a core: until the next frame slot while
// rendering, else until the next owed tick. The clock and the wait are
// injectable so the arithmetic can be checked with a fake clock.
//
// Speed (tests only, never a player's setting) runs the same loop Speed times faster: each
// pass owes Speed times the ticks (a long pass Speed ticks, at most 8 * Speed), and the loop
// wakes once Speed ticks are owed, so the frames keep the display's pace and each pass
// processes about Speed ticks.
#pragma once

#include <functional>

// The owed-tick arithmetic alone.
class TTickLedger {
public:
    static constexpr double MaxOwed = 8.0;

    // Adds one pass that came `seconds` after the previous one; returns the whole ticks owed now.
    // `speed` multiplies the ticks owed, the one owed after a long pass and the cap.
    int AddPass(double seconds, int fps, int speed = 1);
    // Takes the whole owed ticks, leaving the fraction.
    int TakeWhole();
    double Owed() const { return owed_; }
    void Reset() { owed_ = 0; }

private:
    double owed_ = 0;
};

// Passes per second for a pass of `seconds`, rounded to nearest, halves to even.
long long PassesPerSecond(double seconds);

class TPowerTimer {
public:
    TPowerTimer();

    int FPS = 60; // 1..240
    int Speed = 1; // ticks owed per tick of wall time: 1, or more in tests
    bool MayProcess = false;
    bool MayRender = false;
    std::function<void()> OnProcess;
    std::function<void()> OnRender;

    // Seconds on a steady clock; tests replace it.
    std::function<double()> Now;

    // Renders before processing, as the loop did before frames were drawn between ticks: kept
    // to measure the two orders side by side (tests, benchmarks).
    bool RenderFirst = false;

    // One pass of the idle loop: measure, process the whole owed ticks, render once.
    void Pass();
    // The fraction of a tick owed after the pass's ticks (0 <= f < 1): how far past the last
    // tick the time of the pass's frame lies.
    double Fraction() const { return ledger_.Owed(); }
    // How long the loop may wait before the next pass: until the next frame slot (1 / refresh
    // after this pass began) while rendering, else until the next tick falls due.
    double WaitSeconds(double refreshHz) const;

    void AppActivated() { MayRender = true; }
    void AppDeactivated() { MayRender = false; }

    const TTickLedger& Ledger() const { return ledger_; }

private:
    TTickLedger ledger_;
    double lastPass_ = -1;
    double passStart_ = 0;
};

// Sleeps the calling thread (the loop's wait).
void SleepSeconds(double seconds);
