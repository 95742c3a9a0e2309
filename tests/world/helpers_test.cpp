#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "world/helpers.h"
#include "world/random_engine.h"

namespace {

TEST(Helpers, SquareRootAndDistance)
{
    EXPECT_EQ(SafeSqrt(-4), 0.0);
    EXPECT_EQ(SafeSqrt(0), 0.0);
    EXPECT_DOUBLE_EQ(SafeSqrt(9), 3.0);
    EXPECT_EQ(Distance(5, -7, 5, -7), 0.0);
    EXPECT_DOUBLE_EQ(Distance(1, 1, 4, 5), 5.0);
}

TEST(Helpers, BearingFromStraightDownTowardsPlusX)
{
    struct Case {
        double dx, dy, expected;
    };
    const Case cases[] = {
        {0, 0, 0},     {0, -1, 0},  {0, 5, 180},     {3, 0, 90},      {-3, 0, 270},
        {1, 1, 135},   {-1, -1, 315}, {1, -1, 45},   {-1, 1, 225},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Bearing(c.dx, c.dy), c.expected, 1e-9) << c.dx << "," << c.dy;
}

TEST(Helpers, BearingPairsWithSinAndMinusCos)
{
    // A point at distance d in direction b from P is (P.x + d sin b, P.y - d cos b).
    for (double b = 0; b < 360; b += 17.5) {
        const double dx = 4 * std::sin(b * DegToRad);
        const double dy = -4 * std::cos(b * DegToRad);
        EXPECT_NEAR(Bearing(dx, dy), b, 1e-9) << b;
    }
}

TEST(Helpers, Blend)
{
    EXPECT_DOUBLE_EQ(Blend(1, 10, 20), 15);
    EXPECT_DOUBLE_EQ(Blend(5, 0, 6), 1);
    EXPECT_DOUBLE_EQ(Blend(0, 3, 8), 8);
}

TEST(Helpers, TurnTowardTurnsTwiceTheStepTheShortWay)
{
    struct Case {
        double angle, target, step, expected;
    };
    const Case cases[] = {
        {10, 20, 1, 12},    // up by 2 x step
        {10, 20, 10, 20},   // the overshoot is caught
        {350, 10, 2, 354},  // across 360 the short way
        {0, 180, 1, 358},   // exactly 180 apart turns downwards and wraps
        {20, 10, 1, 18},
        {10, 350, 4, 2},
        {5, 355, 10, 345},  // across 0 the remainder goes negative: the overshoot stands
        {90, 90, 5, 90},    // equal: unchanged
        {360, 360, 1, 0},   // equal, but still wrapped once
    };
    for (const Case& c : cases) {
        double a = c.angle;
        TurnToward(a, c.target, c.step);
        EXPECT_NEAR(a, c.expected, 1e-9) << c.angle << " -> " << c.target << " step " << c.step;
    }
}

TEST(Helpers, TurnTowardRoundsTheGapHalfToEven)
{
    // angle - target = 180.5 rounds to 180 (even), which turns downwards; 181.5 rounds to
    // 182 and turns upwards.
    double a = 200.5;
    TurnToward(a, 20, 1);
    EXPECT_DOUBLE_EQ(a, 198.5);
    double b = 201.5;
    TurnToward(b, 20, 1);
    EXPECT_DOUBLE_EQ(b, 203.5);
}

TEST(Helpers, FloatModKeepsTheSignOfTheDividend)
{
    EXPECT_DOUBLE_EQ(FloatMod(370, 360), 10);
    EXPECT_DOUBLE_EQ(FloatMod(-10, 360), -10);
    EXPECT_DOUBLE_EQ(FloatMod(720, 360), 0);
    EXPECT_DOUBLE_EQ(FloatMod(359.5, 360), 359.5);
}

TEST(Helpers, Colors)
{
    const TColor4 c = ColorFromBytes(255, 128, 0, 255);
    EXPECT_FLOAT_EQ(c.R, 255.0f / 256);
    EXPECT_FLOAT_EQ(c.G, 0.5f);
    EXPECT_FLOAT_EQ(c.B, 0.0f);
    EXPECT_FLOAT_EQ(c.A, 255.0f / 256);
    EXPECT_LT(c.R, 1.0f);

    const TColor4 m = MakeColor(0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(m.R, 0.1f);
    EXPECT_EQ(m.G, 0.2f);
    EXPECT_EQ(m.B, 0.3f);
    EXPECT_EQ(m.A, 0.4f);
}

TEST(Helpers, RoundHalfEven)
{
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
    EXPECT_EQ(RoundHalfEven(-1.5), -2);
    EXPECT_EQ(RoundHalfEven(2.4), 2);
}

TEST(Random, RangesCoverageAndSeeding)
{
    SeedRandom(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int r = RandomInt(6);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 6);
        seen.insert(r);
        const double f = RandomFloat();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomInt(1), 0);
    EXPECT_EQ(RandomInt(-5), 0);

    SeedRandom(99);
    const double a = RandomFloat();
    const int b = RandomInt(1000);
    SeedRandom(99);
    EXPECT_EQ(RandomFloat(), a);
    EXPECT_EQ(RandomInt(1000), b);
}

TEST(Random, EngineDrawsWhatTheStandardGeneratorDraws)
{
    // The value the C++ standard gives for the 10000th draw of a default-seeded mt19937_64.
    TRandomEngine fresh;
    for (int i = 1; i < 10000; ++i)
        fresh();
    EXPECT_EQ(fresh(), 9981545732273789042ULL);

    for (uint64_t seed : {0ULL, 1ULL, 0x5eed5eedULL, 0xFFFFFFFFFFFFFFFFULL}) {
        TRandomEngine ours(seed);
        std::mt19937_64 theirs(seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(ours(), theirs()) << "seed " << seed << ", draw " << i;
        ours.seed(seed + 3);
        theirs.seed(seed + 3);
        for (int i = 0; i < 700; ++i)
            ASSERT_EQ(ours(), theirs()) << "seed " << seed + 3 << " again, draw " << i;
    }
}

#if defined(__GLIBCXX__)
// The recordings' hashes were made from libstdc++'s generator read as bytes: the state words in
// their defined order must be those bytes, at every point of the twisting.
TEST(Random, EngineStateIsTheLayoutTheRecordingsHashed)
{
    TRandomEngine ours(0x5eed5eedULL);
    std::mt19937_64 theirs(0x5eed5eedULL);
    int drawn = 0;
    for (int upTo : {0, 1, 311, 312, 313, 700}) {
        for (; drawn < upTo; ++drawn) {
            ours();
            theirs();
        }
        std::array<uint64_t, TRandomEngine::StateSize + 1> words{};
        std::copy(ours.Words().begin(), ours.Words().end(), words.begin());
        words.back() = ours.Drawn();
        static_assert(sizeof theirs == sizeof words);
        EXPECT_EQ(std::memcmp(&theirs, words.data(), sizeof words), 0) << "after " << drawn << " draws";
    }
}
#endif

} // namespace
