#include "world/detmath.h"

#include <cstdint>
#include <cstring>
#include <limits>

// The polynomials and the three-part pi/2 are those of fdlibm, evaluated in the same order,
// under fdlibm's notice (dist/copyright carries it too, for the packages):
//
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this
//   software is freely granted, provided that this notice
//   is preserved.
//
// Every line is + - * / on doubles; nothing here may be rewritten into a form the compiler
// could fuse or reorder differently.

namespace detmath {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double Abs(double x) { return x < 0 ? -x : x; }

// A double's bits and back (std::bit_cast, which not every standard library here has yet).
uint64_t BitsOf(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
double DoubleOf(uint64_t bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The biased exponent of x (0 for zero and subnormals).
int Exponent(double x) { return static_cast<int>((BitsOf(x) >> 52) & 0x7ff); }

// sin(x + y) for |x| <= pi/4, y a tail below half an ulp of x.
double KernelSin(double x, double y)
{
    constexpr double S1 = -1.66666666666666324348e-01;
    constexpr double S2 = 8.33333333332248946124e-03;
    constexpr double S3 = -1.98412698298579493134e-04;
    constexpr double S4 = 2.75573137070700676789e-06;
    constexpr double S5 = -2.50507602534068634195e-08;
    constexpr double S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double v = z * x;
    const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
    return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4.
double KernelCos(double x, double y)
{
    constexpr double C1 = 4.16666666666666019037e-02;
    constexpr double C2 = -1.38888888888741095749e-03;
    constexpr double C3 = 2.48015872894767294178e-05;
    constexpr double C4 = -2.75573143513906633035e-07;
    constexpr double C5 = 2.08757232129817482790e-09;
    constexpr double C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// pi/2 in parts: the first 33 bits of each part are its only ones, so n * part is exact for n
// below 2^20; the "t" values are what is left after each.
constexpr double InvPio2 = 6.36619772367581382433e-01;
constexpr double Pio2_1 = 1.57079632673412561417e+00;
constexpr double Pio2_1t = 6.07710050650619224932e-11;
constexpr double Pio2_2 = 6.07710050630396597660e-11;
constexpr double Pio2_2t = 2.02226624879595063154e-21;
constexpr double Pio2_3 = 2.02226624871116645580e-21;
constexpr double Pio2_3t = 8.47842766036889956997e-32;
// Below this the reduction is accurate (n < 2^20).
constexpr double MediumLimit = 823549.0;

// Brings a huge |x| below MediumLimit by whole multiples of 2 pi (scaled by powers of two,
// so the quadrant stays). pi/2 is known to only about 150 bits, so the result is not the
// true remainder; it is the same on every machine, which is what matters out here.
double ReduceHuge(double x)
{
    for (int round = 0; round < 64 && !(Abs(x) < MediumLimit); ++round) {
        double scale = 4;
        while (Abs(x) > scale * MediumLimit)
            scale *= 2;
        const double fn = static_cast<double>(static_cast<int64_t>(x / (scale * Pio2_1)));
        x = ((x - fn * scale * Pio2_1) - fn * scale * Pio2_2) - fn * scale * Pio2_3;
    }
    return x;
}

// x = n pi/2 + y0 + y1 with |y0 + y1| <= pi/4 (about); returns n mod 4. x must be finite.
int Reduce(double x, double& y0, double& y1)
{
    if (!(Abs(x) < MediumLimit))
        x = ReduceHuge(x);
    const double t = Abs(x);
    const int n = static_cast<int>(t * InvPio2 + 0.5);
    const double fn = n;
    double r = t - fn * Pio2_1; // exact
    double w = fn * Pio2_1t;
    y0 = r - w;
    const int j = Exponent(t);
    if (j - Exponent(y0) > 16) {
        // Much cancelled: the next 33 bits of pi/2 (good to 118 bits).
        double u = r;
        w = fn * Pio2_2;
        r = u - w;
        w = fn * Pio2_2t - ((u - r) - w);
        y0 = r - w;
        if (j - Exponent(y0) > 49) {
            // And the next (151 bits).
            u = r;
            w = fn * Pio2_3;
            r = u - w;
            w = fn * Pio2_3t - ((u - r) - w);
            y0 = r - w;
        }
    }
    y1 = (r - y0) - w;
    if (x < 0) {
        y0 = -y0;
        y1 = -y1;
        return (4 - (n & 3)) & 3;
    }
    return n & 3;
}

constexpr double PiOver4 = 7.85398163397448278999e-01;

} // namespace

double Sin(double x)
{
    const double a = Abs(x);
    if (a <= PiOver4) {
        if (a < 7.450580596923828125e-9) // 2^-27: sin x is x to the last bit
            return x;
        return KernelSin(x, 0.0);
    }
    if (x != x || a == Infinity)
        return NaN;
    double y0 = 0, y1 = 0;
    switch (Reduce(x, y0, y1)) {
    case 0:
        return KernelSin(y0, y1);
    case 1:
        return KernelCos(y0, y1);
    case 2:
        return -KernelSin(y0, y1);
    default:
        return -KernelCos(y0, y1);
    }
}

double Cos(double x)
{
    const double a = Abs(x);
    if (a <= PiOver4) {
        if (a < 7.450580596923828125e-9)
            return 1.0;
        return KernelCos(x, 0.0);
    }
    if (x != x || a == Infinity)
        return NaN;
    double y0 = 0, y1 = 0;
    switch (Reduce(x, y0, y1)) {
    case 0:
        return KernelCos(y0, y1);
    case 1:
        return -KernelSin(y0, y1);
    case 2:
        return -KernelCos(y0, y1);
    default:
        return KernelSin(y0, y1);
    }
}

double Atan(double x)
{
    // atan(0.5), atan(1), atan(1.5), atan(inf) in two parts each.
    constexpr double AtanHi[4] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                  9.82793723247329054082e-01, 1.57079632679489655800e+00};
    constexpr double AtanLo[4] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                  1.39033110312309984516e-17, 6.12323399573676603587e-17};
    constexpr double AT[11] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                               -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                               6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                               -3.65315727442169155270e-02, 1.62858201153657823623e-02};
    if (x != x)
        return x;
    const bool negative = x < 0;
    double a = Abs(x);
    if (a >= 7.3786976294838206464e19) // 2^66: atan is pi/2 to the last bit
        return negative ? -(AtanHi[3] + AtanLo[3]) : AtanHi[3] + AtanLo[3];
    int id = -1;
    if (a < 0.4375) {
        if (a < 3.7252902984619140625e-9) // 2^-28
            return x;
    } else if (a < 1.1875) {
        if (a < 0.6875) {
            id = 0;
            a = (2.0 * a - 1.0) / (2.0 + a);
        } else {
            id = 1;
            a = (a - 1.0) / (a + 1.0);
        }
    } else if (a < 2.4375) {
        id = 2;
        a = (a - 1.5) / (1.0 + 1.5 * a);
    } else {
        id = 3;
        a = -1.0 / a;
    }
    const double y = id < 0 ? x : a;
    const double z = y * y;
    const double w = z * z;
    const double s1 = z * (AT[0] + w * (AT[2] + w * (AT[4] + w * (AT[6] + w * (AT[8] + w * AT[10])))));
    const double s2 = w * (AT[1] + w * (AT[3] + w * (AT[5] + w * (AT[7] + w * AT[9]))));
    if (id < 0)
        return y - y * (s1 + s2);
    const double r = AtanHi[id] - ((y * (s1 + s2) - AtanLo[id]) - y);
    return negative ? -r : r;
}

double Log(double x)
{
    constexpr double Ln2Hi = 6.93147180369123816490e-01; // the high 32 bits of ln 2
    constexpr double Ln2Lo = 1.90821492927058770002e-10;
    constexpr double Lg1 = 6.666666666666735130e-01;
    constexpr double Lg2 = 3.999999999940941908e-01;
    constexpr double Lg3 = 2.857142874366239149e-01;
    constexpr double Lg4 = 2.222219843214978396e-01;
    constexpr double Lg5 = 1.818357216161805012e-01;
    constexpr double Lg6 = 1.531383769920937332e-01;
    constexpr double Lg7 = 1.479819860511658591e-01;
    constexpr double Sqrt2 = 1.41421356237309504880;
    if (!(x > 0)) {
        if (x == 0)
            return -Infinity;
        return NaN; // negative or NaN
    }
    if (x == Infinity)
        return x;
    int k = 0;
    uint64_t bits = BitsOf(x);
    if (bits < (uint64_t{1} << 52)) { // subnormal: scaled up by 2^54, exactly
        x *= 18014398509481984.0;
        bits = BitsOf(x);
        k = -54;
    }
    // x = 2^k m with m in [1, 2), then m moved into (sqrt(2)/2, sqrt(2)].
    k += static_cast<int>(bits >> 52) - 1023;
    double m = DoubleOf((bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
    if (m > Sqrt2) {
        m *= 0.5;
        ++k;
    }
    // log(1 + f) = f - f^2/2 + s (f^2/2 + R) with s = f / (2 + f).
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double r = t2 + t1;
    const double hfsq = 0.5 * f * f;
    const double dk = k;
    return dk * Ln2Hi - ((hfsq - (s * (hfsq + r) + dk * Ln2Lo)) - f);
}

} // namespace detmath
