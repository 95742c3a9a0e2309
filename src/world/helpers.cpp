/*
 * Scalar geometry, angle and colour helpers, plus the game's shared random generator. Distance and
 * Bearing go through SafeSqrt and detmath, which keeps world results equal across machines. Every
 * draw advances the same sequence, so a new caller shifts the numbers all others get.
 */
#include "world/helpers.h"

#include <chrono>
#include <cmath>

#include "world/detmath.h"
#include "world/random_engine.h"

namespace {
constexpr double RadToDeg = 180.0 / 3.14159265358979323846;
} // namespace

TRandomEngine& RandomEngine()
{
    // Built on first use with a fixed seed, so a run that never seeds it repeats the same
    // sequence.
    static TRandomEngine generator(0x5eed5eedULL);
    return generator;
}

double SafeSqrt(double x)
{
    if (x == 0.0)
        return 0.0;
    if (!(x > 0.0))
        return 0.0; // negative (or NaN): the failure is swallowed
    return std::sqrt(x);
}

double Distance(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return SafeSqrt(dx * dx + dy * dy);
}

double Bearing(double dx, double dy)
{
    // Atan covers only half a circle, so the sign of dx picks the half: (1, 1) gives 45 + 90 =
    // 135, (-1, 1) gives -45 + 270 = 225.
    if (dx > 0)
        return detmath::Atan(dy / dx) * RadToDeg + 90.0;
    if (dx < 0)
        return detmath::Atan(dy / dx) * RadToDeg + 270.0;
    return dy > 0 ? 180.0 : 0.0;
}

double Blend(int n, double a, double b)
{
    return (n * a + b) / (n + 1);
}

int64_t RoundHalfEven(double x)
{
    // llrint rounds in the current mode, which is to-nearest-even unless someone changed it.
    return std::llrint(x);
}

void TurnToward(double& angle, double target, double step)
{
    // Degrees by which angle lies past target: 10 against 350 gives 20, so it turns down through
    // 0. If a step carries the gap across 180, the target was passed and angle snaps to it.
    auto gap = [&]() -> int64_t { return (RoundHalfEven(angle - target) + 360) % 360; };
    if (angle != target) {
        if (gap() <= 180) {
            angle -= 2 * step;
            if (gap() > 180)
                angle = target;
        } else {
            angle += 2 * step;
            if (gap() <= 180)
                angle = target;
        }
    }
    if (angle >= 360)
        angle -= 360;
    else if (angle < 0)
        angle += 360;
}

double FloatMod(double a, double m)
{
    return a - m * std::trunc(a / m);
}

TColor4 MakeColor(double r, double g, double b, double a)
{
    return TColor4{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a)};
}

TColor4 ColorFromBytes(int r, int g, int b, int a)
{
    return MakeColor(r / 256.0, g / 256.0, b / 256.0, a / 256.0);
}

int RandomInt(int n)
{
    // No number is drawn here, so the sequence does not advance.
    if (n <= 1)
        return 0;
    // The high 32 bits scaled to 0..n-1.
    const uint64_t high = RandomEngine()() >> 32;
    return static_cast<int>((high * static_cast<uint64_t>(n)) >> 32);
}

double RandomFloat()
{
    // The top 53 bits divided by 2^53, which a double holds exactly, so the result stays below 1.
    return static_cast<double>(RandomEngine()() >> 11) * (1.0 / 9007199254740992.0);
}

void SeedRandom(uint64_t seed)
{
    RandomEngine().seed(seed);
}

uint64_t ClockSeed()
{
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

void SeedRandomFromClock() { SeedRandom(ClockSeed()); }
