// The game's own loop on a fake clock, as a display of a given refresh rate paces it, without a
// window: the timer, the loop's process tick and the frame's choice of what it draws of the
// pond. Each frame is handed what it would draw. For the tests of frames drawn between ticks
// and for bench_smooth (which includes this file).
//
// The shell must be started headless (StartUpHeadless) with the injected keyboard.
#pragma once

#include <cstdint>
#include <functional>

#include "flow/picture.h"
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
