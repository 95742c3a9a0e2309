// The elementary functions a world tick may use beyond + - * / and sqrt.
//
// The C library's sin, cos, atan and log pick a variant by CPU feature when the program loads
// (with and without FMA, for one), and the variants differ in the last bit, so two machines
// would compute two different ponds from the same keys. These are built from + - * / alone,
// in a fixed order, so every IEEE-754 machine gets the same bits (the build turns contraction
// into fused multiply-adds off). They are within one unit in the last place of the exact
// result (sin and cos below 2^19 pi/2); drawing code may keep the C library's.
#pragma once

namespace detmath {

// Sine and cosine of x in radians; NaN for NaN or an infinity. Past 2^19 pi/2 (about 823550)
// the error grows with |x| (about 1e-12 at 1e10), with the same bits everywhere all the same.
double Sin(double x);
double Cos(double x);
// Arc tangent in (-pi/2, pi/2); +-pi/2 for +-infinity.
double Atan(double x);
// Natural logarithm: -infinity for +-0, NaN for negative numbers and NaN, +infinity for +infinity.
double Log(double x);

} // namespace detmath
