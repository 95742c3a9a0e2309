// The game's own loop on a fake clock, as a display of a given refresh rate paces it, without a
// window: the timer, the loop's process tick and the frame's choice of what it draws of the
// pond. Each frame is handed what it would draw. For the tests of frames drawn between ticks
// and for bench_smooth (which includes this file).
//
// The shell must be started headless (StartUpHeadless) with the injected keyboard.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "flow/picture.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "shell/shell.h"
#include "world/frogs.h"

// One frame: when it came and what it draws of the pond.
struct TFrameSeen {
    double Time = 0;          // seconds on the fake clock
    int64_t Ticks = 0;        // process ticks played before it
    double Fraction = 0;      // the timer's fraction owed
    const TPondPicture* Picture = nullptr; // null: the pond as it stands

    // Frog i as the frame draws it.
    const TZaba& Frog(size_t i) const { return Picture ? Picture->Frogs[i] : *Zaby[i]; }
    size_t Flies() const { return Picture ? Picture->Flies.size() : Muchy.size(); }
    size_t Particles() const { return Picture ? Picture->Particles.size() : ::Particles.size(); }
    bool FrogInWater(size_t i) const { return Picture ? Picture->FrogInWater[i] != 0 : InWaterPass(*Zaby[i]); }
};

class TFakeDisplay {
public:
    // `today`: the loop as it was before frames were drawn between ticks: it renders before it
    // processes, and every frame draws the pond as it stands.
    TFakeDisplay(double hz, bool today = false) : Hz(hz), today_(today)
    {
        Timer.Now = [this] { return Clock; };
        Timer.RenderFirst = today;
        Timer.MayProcess = true;
        Timer.MayRender = true;
        Timer.OnProcess = [this] {
            if (today_)
                ProcessTick();
            else
                LoopProcessTick();
            ++ticks_;
            if (AfterTick)
                AfterTick(ticks_);
        };
        Timer.OnRender = [this] {
            TFrameSeen seen;
            seen.Time = Clock;
            seen.Ticks = ticks_;
            seen.Fraction = Timer.Fraction();
            seen.Picture = today_ ? nullptr : ChoosePicture(seen.Fraction);
            if (OnFrame)
                OnFrame(seen);
        };
        // The first pass measures nothing and owes nothing: it only draws.
        Clock = 0;
        Timer.Pass();
    }

    // The next pass, one refresh after the last; `BeforePass` sees its time first, as the
    // message loop handles the window's events (keys) before the pass.
    void Pass()
    {
        Clock += 1.0 / Hz;
        if (BeforePass)
            BeforePass(Clock);
        Timer.Pass();
    }

    int64_t Ticks() const { return ticks_; }

    TPowerTimer Timer;
    double Clock = 0;
    double Hz;
    std::function<void(double time)> BeforePass;
    std::function<void(int64_t ticks)> AfterTick; // after each process tick, with the count
    std::function<void(const TFrameSeen&)> OnFrame;

private:
    bool today_;
    int64_t ticks_ = 0;
};

// Player 1's frog jumping from where it stands, Up held for its highest jump: each frame of its
// first second in the air (only frames between two ticks that both have it in the air), with
// where the frame draws it.
struct TFlightFrame {
    double X = 0, Y = 0;
    // Its place on the arc, in ticks: the tick before the frame's newer tick, plus the share of
    // the line between the two ticks' places it has come. The arc's speed changes with its
    // height, so evenness shows in this place, not in the distance drawn.
    double Place = 0;
    double Across = 0; // how far off that line it is drawn
    double Moved = 0;  // the distance from the last frame's place, in world units
};

inline std::vector<TFlightFrame> JumpFrames(double hz, bool today)
{
    constexpr int Up = 200;
    TFakeDisplay display(hz, today);
    struct TAt {
        double X, Y;
        bool Flying;
    };
    std::vector<TAt> at = {{Zaby[0]->X, Zaby[0]->Y, false}}; // the frog after each tick
    display.AfterTick = [&](int64_t ticks) {
        at.push_back({Zaby[0]->X, Zaby[0]->Y, Zaby[0]->State == Airborne});
        if (ticks == 30)
            Inp.SetInjectedKey(Up, false);
    };
    std::vector<TFlightFrame> frames;
    display.OnFrame = [&](const TFrameSeen& f) {
        const int64_t n = f.Ticks;
        if (n < 1 || !at[n - 1].Flying || !at[n].Flying || static_cast<double>(frames.size()) >= hz)
            return;
        TFlightFrame k;
        k.X = f.Frog(0).X;
        k.Y = f.Frog(0).Y;
        const TAt& a = at[n - 1];
        const TAt& b = at[n];
        const double dx = b.X - a.X, dy = b.Y - a.Y, step = std::hypot(dx, dy);
        if (step > 0) {
            k.Place = n - 1 + ((k.X - a.X) * dx + (k.Y - a.Y) * dy) / (step * step);
            k.Across = (dx * (k.Y - a.Y) - dy * (k.X - a.X)) / step;
        } else {
            k.Place = n;
        }
        if (!frames.empty())
            k.Moved = std::hypot(k.X - frames.back().X, k.Y - frames.back().Y);
        frames.push_back(k);
    };
    Inp.SetInjectedKey(Up, true);
    for (int i = 0; i < 3 * hz; ++i)
        display.Pass();
    Inp.ReleaseAllInjected();
    return frames;
}

// Seconds from a press of Up at `pressAt` (seconds into the run) to the first frame drawing
// player 1's frog visibly elsewhere than a run without the press draws it, for each time given; very
// large when no frame shows it within half a second. `newGame` sets up the same pond each time.
// The press reaches the loop as the window's events do, before the first pass at or after it.
inline std::vector<double> PressLatencies(double hz, bool today, const std::vector<double>& pressAt,
                                          const std::function<void()>& newGame)
{
    constexpr int Up = 200;
    auto run = [&](double at, std::vector<double>& x, std::vector<double>& y, std::vector<double>& times) {
        newGame();
        TFakeDisplay display(hz, today);
        display.BeforePass = [&](double time) {
            if (at >= 0 && time >= at)
                Inp.SetInjectedKey(Up, true);
        };
        display.OnFrame = [&](const TFrameSeen& f) {
            x.push_back(f.Frog(0).X);
            y.push_back(f.Frog(0).Y);
            times.push_back(f.Time);
        };
        for (int i = 0; i < 0.5 * hz; ++i)
            display.Pass();
        Inp.ReleaseAllInjected();
    };
    std::vector<double> stillX, stillY, stillTimes;
    run(-1, stillX, stillY, stillTimes);
    std::vector<double> latencies;
    for (double at : pressAt) {
        std::vector<double> x, y, times;
        run(at, x, y, times);
        // A thousandth of a unit, far below a pixel: a blend at a fraction of a few parts in
        // 10^16 moves the frog by less, and shows nothing.
        size_t k = 0;
        while (k < x.size() && std::hypot(x[k] - stillX[k], y[k] - stillY[k]) < 1e-3)
            ++k;
        latencies.push_back(k < x.size() ? times[k] - at : 1e9);
    }
    return latencies;
}
