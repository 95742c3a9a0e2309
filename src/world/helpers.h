// Small numeric helpers shared by the pond, the game and the sky, and the one random
// generator of the game. None of the numeric helpers keeps state or touches a global.
#pragma once

#include <cstdint>

#include "graphics/color.h"

// Degrees to radians.
constexpr double DegToRad = 3.14159265358979323846 / 180.0;

// Square root; 0 for 0 and for a negative argument (the failure is swallowed).
double SafeSqrt(double x);
// Distance between (x1, y1) and (x2, y2).
double Distance(double x1, double y1, double x2, double y2);
// Direction of (dx, dy) in degrees in [0, 360), measured from straight down (-y) towards +x:
// (0, -1) -> 0, (1, 0) -> 90, (0, 1) -> 180, (-1, 0) -> 270; the zero vector gives 0.
// A point at distance d in direction b from P is (P.x + d sin b, P.y - d cos b).
double Bearing(double dx, double dy);
// (n a + b) / (n + 1): moves a towards b by 1/(n + 1) of the gap.
double Blend(int n, double a, double b);
// Turns angle (in [0, 360)) towards target by 2 x step the short way, never overshooting,
// then wraps it once into [0, 360). A difference of exactly 180 turns downwards.
void TurnToward(double& angle, double target, double step);
// a - m trunc(a / m): keeps the sign of a.
double FloatMod(double a, double m);
// A colour from four reals, each rounded to single precision.
TColor4 MakeColor(double r, double g, double b, double a);
// A colour from four bytes, each divided by 256 (so 255 stays below 1).
TColor4 ColorFromBytes(int r, int g, int b, int a);

// Rounds to the nearest integer, halves to the even neighbour.
int64_t RoundHalfEven(double x);

// The one random generator: RandomInt(n) is uniform in 0..n-1 (0 when n <= 1);
// RandomFloat() is uniform in [0, 1).
int RandomInt(int n);
double RandomFloat();
// Start-up seeds from the clock; tests seed with a fixed value.
void SeedRandom(uint64_t seed);
void SeedRandomFromClock();
// A seed taken from the clocks (what SeedRandomFromClock uses).
uint64_t ClockSeed();
