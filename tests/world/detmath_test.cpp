/*
 * Checks the sine, cosine, arctangent and logarithm of world/detmath.h with three kinds of test.
 * Known results, infinities and NaN cases must match exactly; random and hand-picked arguments
 * must agree with the C library to one unit in the last place, as measured by UlpsApart; and a
 * table of bit patterns pins the results themselves. A changed routine can pass the one-unit
 * comparison and still fail the bit patterns, so each test catches what the other lets through.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "world/detmath.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double Pi = 3.14159265358979323846;

// How many doubles lie between a and b (0 when equal; both finite and of one sign or zero).
int64_t UlpsApart(double a, double b)
{
    // Read as integers, positive doubles rise with their value but negative ones run backwards.
    // Subtracting a negative pattern from the smallest int64_t puts both on one rising scale: -0.0
    // gives 0, the same as 0.0, and the negative double nearest zero gives -1.
    auto key = [](double v) {
        const int64_t bits = std::bit_cast<int64_t>(v);
        return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
    };
    // Keys of two values of one sign differ by less than 2^63, so under the rule above this cannot
    // overflow.
    const int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

TEST(DetMath, KnownValuesExactly)
{
    struct Case {
        const char* what;
        double got, expected;
    };
    const Case cases[] = {
        {"sin 0", detmath::Sin(0.0), 0.0},
        {"sin pi/2", detmath::Sin(Pi / 2), 1.0},
        {"sin -pi/2", detmath::Sin(-Pi / 2), -1.0},
        {"sin pi", detmath::Sin(Pi), 1.2246467991473532e-16}, // pi's double is a little short
        {"sin 1e-9", detmath::Sin(1e-9), 1e-9},
        {"cos 0", detmath::Cos(0.0), 1.0},
        {"cos pi", detmath::Cos(Pi), -1.0},
        {"cos -2 pi", detmath::Cos(-2 * Pi), 1.0},
        {"cos pi/2", detmath::Cos(Pi / 2), 6.123233995736766e-17},
        {"atan 0", detmath::Atan(0.0), 0.0},
        {"atan 1", detmath::Atan(1.0), Pi / 4},
        {"atan -1", detmath::Atan(-1.0), -Pi / 4},
        {"atan inf", detmath::Atan(Inf), Pi / 2},
        {"atan -inf", detmath::Atan(-Inf), -Pi / 2},
        {"atan 1e300", detmath::Atan(1e300), Pi / 2},
        {"log 1", detmath::Log(1.0), 0.0},
        {"log 2", detmath::Log(2.0), 0.6931471805599453},
        {"log 0.5", detmath::Log(0.5), -0.6931471805599453},
        {"log 1024", detmath::Log(1024.0), 6.9314718055994531},
        {"log 0", detmath::Log(0.0), -Inf},
        {"log -0", detmath::Log(-0.0), -Inf},
        {"log inf", detmath::Log(Inf), Inf},
        {"log of the smallest subnormal", detmath::Log(4.9406564584124654e-324), -744.44007192138122},
    };
    // Plain equality also fits the infinite rows, but it takes 0.0 and -0.0 as equal and a NaN as
    // equal to nothing, so zero signs and NaN results get their own checks below.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_TRUE(std::signbit(detmath::Sin(-0.0)));
    EXPECT_TRUE(std::signbit(detmath::Atan(-0.0)));
    for (double nanOut : {detmath::Sin(Inf), detmath::Sin(-Inf), detmath::Cos(Inf), detmath::Sin(NAN),
                          detmath::Cos(NAN), detmath::Atan(NAN), detmath::Log(-1.0), detmath::Log(-Inf),
                          detmath::Log(NAN)})
        EXPECT_TRUE(std::isnan(nanOut));
}

// The C library's results (correctly rounded but for a rare last bit) within one unit in the
// last place over each range, and at the awkward points: near multiples of pi/2, where the
// reduction cancels most of the argument, and at the limits between atan's intervals.
TEST(DetMath, WithinAnUlpOfTheCLibrary)
{
    std::mt19937_64 gen(18);
    struct Range {
        const char* fn;
        double lo, hi;
        bool logScale;
    };
    // The sine and cosine ranges end at 8e5, short of 2^19 x pi/2 (about 823550), beyond which
    // agreement to one unit is not expected.
    const Range ranges[] = {
        {"sin", -7, 7, false},      {"sin", -1e5, 1e5, false},   {"sin", 1e-12, 8e5, true},
        {"cos", -7, 7, false},      {"cos", -1e5, 1e5, false},   {"cos", 1e-12, 8e5, true},
        {"atan", -3, 3, false},     {"atan", 1e-300, 1e300, true},
        {"log", 0.5, 2, false},     {"log", 0, 1000, false},     {"log", 1e-320, 1e308, true},
    };
    auto both = [](const char* fn, double x, double& ours, double& theirs) {
        // The sum of the first two letters picks the function. The sums must differ, or the labels
        // would clash; "log" takes the default.
        switch (fn[0] + fn[1]) {
        case 's' + 'i':
            ours = detmath::Sin(x), theirs = std::sin(x);
            break;
        case 'c' + 'o':
            ours = detmath::Cos(x), theirs = std::cos(x);
            break;
        case 'a' + 't':
            ours = detmath::Atan(x), theirs = std::atan(x);
            break;
        default:
            ours = detmath::Log(x), theirs = std::log(x);
        }
    };
    auto check = [&](const char* fn, double x) {
        double ours = 0, theirs = 0;
        both(fn, x, ours, theirs);
        // Equality comes first because UlpsApart needs finite values: a drawn x of 0 gives
        // -infinity on both sides for the logarithm.
        const bool close = ours == theirs || UlpsApart(ours, theirs) <= 1;
        EXPECT_TRUE(close) << fn << "(" << std::hexfloat << x << ") = " << ours << ", C library " << theirs;
        return close;
    };
    for (const Range& r : ranges) {
        std::uniform_real_distribution<double> u(0, 1);
        int bad = 0;
        // Five misses end a range, so a broken function doesn't print 200000 failures.
        for (int i = 0; i < 200000 && bad < 5; ++i) {
            // Interpolating the logarithm gives every power of ten an equal share of the samples.
            // A linear draw up to 1e300 would hardly ever produce a small argument.
            double x = r.logScale ? std::exp(std::log(r.lo) + u(gen) * (std::log(r.hi) - std::log(r.lo)))
                                  : r.lo + u(gen) * (r.hi - r.lo);
            // Half of the log-scale arguments become negative, except for the logarithm, which
            // would return NaN there and fail the comparison.
            if (r.logScale && r.fn[0] != 'l' && (gen() & 1))
                x = -x;
            bad += !check(r.fn, x);
        }
    }
    // The step of 7 is odd, so k runs through all four remainders modulo 4 (1, 0, 3, 2) and each
    // quadrant is met.
    for (int k = 1; k < 100000; k += 7) {
        const double nearMultiple = k * (Pi / 2);
        for (double x : {nearMultiple, std::nextafter(nearMultiple, 0.0), std::nextafter(nearMultiple, Inf)}) {
            check("sin", x);
            check("cos", x);
        }
    }
    for (double x : {0.4375, 0.6875, 1.1875, 2.4375, 3.725290298461914e-9, 7.3786976294838206e19})
        for (double y : {x, std::nextafter(x, 0.0), -x})
            check("atan", y);
    // Next to 1 the logarithm is almost zero, so even a tiny absolute error would be many units in
    // the last place. The last value is the smallest normal double.
    for (double x : {1.4142135623730951, 0.7071067811865476, 1 + 1e-15, 1 - 1e-16, 2.2250738585072014e-308})
        check("log", x);
}

// What a tick computes must not change by accident (a compiler flag, a rewritten line): these
// bits are part of every recording. Past 2^19 pi/2 sin and cos are only near the C library's.
TEST(DetMath, BitsThatRecordingsDependOn)
{
    struct Case {
        const char* what;
        double got;
        uint64_t bits;
    };
    const Case cases[] = {
        {"sin 0.7", detmath::Sin(0.7), 0x3fe49d6e694619b8},
        {"sin -123.456", detmath::Sin(-123.456), 0x3fe9b9dadc41aeb6},
        {"cos 2.5", detmath::Cos(2.5), 0xbfe9a2f7ef858b7d},
        {"cos 4000.1", detmath::Cos(4000.1), 0xbfe50edbb38caeb1},
        {"sin 1e10", detmath::Sin(1e10), 0xbfdf334c7896bd4f},
        {"cos -1e300", detmath::Cos(-1e300), 0xbfd0a7d3730bb2f7},
        {"atan 0.3", detmath::Atan(0.3), 0x3fd2a73a661eaf06},
        {"atan -1.7", detmath::Atan(-1.7), 0xbff0a00a3bce369f},
        {"atan 1234.5", detmath::Atan(1234.5), 0x3ff91ea9efa2930a},
        {"log 0.1", detmath::Log(0.1), 0xc0026bb1bbb55515},
        {"log 77.7", detmath::Log(77.7), 0x40116952e37a90ac},
        {"log 1e-310", detmath::Log(1e-310), 0xc0864e69394d9508},
    };
    // Comparing bits also tells 0.0 from -0.0. The failure message prints the new pattern in the
    // table's own form.
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<uint64_t>(c.got), c.bits)
            << c.what << " = " << std::hexfloat << c.got << " (0x" << std::hex << std::bit_cast<uint64_t>(c.got) << ")";
    EXPECT_NEAR(detmath::Sin(1e10), std::sin(1e10), 1e-11);
    EXPECT_NEAR(detmath::Cos(1e10), std::cos(1e10), 1e-11);
    for (double x : {-1e300, 1.7e308, 3e50}) { // not the true values out here, but sines
        // A NaN fails these comparisons too, since it is never less than or equal to 1.
        EXPECT_LE(std::fabs(detmath::Sin(x)), 1.0) << x;
        EXPECT_LE(std::fabs(detmath::Cos(x)), 1.0) << x;
    }
}

} // namespace
