#include "platform/timer.h"

#include <chrono>
#include <cmath>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// A page shows at most one picture per animation frame of the browser: drawing more only takes
// the time the browser needs to show them. So a short wait lasts until the next animation frame
// (dist/web/library.js).
extern "C" void qb_wait_for_frame();
#endif

long long PassesPerSecond(double seconds)
{
    // A pass too short to measure counts as a very high rate: it owes (almost) nothing.
    constexpr double MaxRate = 1e9;
    if (!(seconds > 1.0 / MaxRate))
        return static_cast<long long>(MaxRate);
    return static_cast<long long>(std::nearbyint(1.0 / seconds)); // default mode: halves to even
}

int TTickLedger::AddPass(double seconds, int fps, int speed)
{
    const long long rate = PassesPerSecond(seconds);
    if (rate == 0)
        owed_ = speed;
    else
        owed_ += static_cast<double>(fps) * speed / static_cast<double>(rate);
    if (owed_ > MaxOwed * speed)
        owed_ = MaxOwed * speed;
    return static_cast<int>(owed_);
}

int TTickLedger::TakeWhole()
{
    const int whole = static_cast<int>(owed_);
    owed_ -= whole;
    return whole;
}

namespace {
double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

TPowerTimer::TPowerTimer() : Now(SteadySeconds) {}

void TPowerTimer::Pass()
{
    const double now = Now();
    passStart_ = now;
    if (lastPass_ < 0) {
        // The first pass has no previous one to measure from: it owes nothing yet.
        lastPass_ = now;
        if (MayRender && OnRender)
            OnRender();
        return;
    }
    ledger_.AddPass(now - lastPass_, FPS, Speed);
    lastPass_ = now;
    const int ticks = ledger_.TakeWhole();
    if (RenderFirst && MayRender && OnRender)
        OnRender();
    if (MayProcess && OnProcess)
        for (int i = 0; i < ticks; ++i)
            OnProcess();
    if (!RenderFirst && MayRender && OnRender)
        OnRender();
}

double TPowerTimer::WaitSeconds(double refreshHz) const
{
    const double now = Now();
    const double tickDue = (Speed - ledger_.Owed()) / (static_cast<double>(FPS) * Speed);
    double wait = tickDue - (now - passStart_);
    if (MayRender) {
        const double slot = 1.0 / (refreshHz > 0 ? refreshHz : 60.0);
        wait = std::min(wait, slot - (now - passStart_));
    }
    return wait > 0 ? wait : 0;
}

void SleepSeconds(double seconds)
{
#ifdef __EMSCRIPTEN__
    // A page shows nothing and hears no key until the program hands the browser its turn: the
    // sleep always yields, also for no time at all.
    if (seconds > 1.0 / 30)
        emscripten_sleep(static_cast<unsigned>(seconds * 1000.0));
    else
        qb_wait_for_frame();
#else
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
#endif
}
