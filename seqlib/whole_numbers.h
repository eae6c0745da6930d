/* Rounding and wrapping of real numbers into the whole numbers that registers and tick counts
 * hold, done exactly with basic arithmetic, so that the programs need no mathematics library.
 */
#ifndef SEQLIB_WHOLE_NUMBERS_H
#define SEQLIB_WHOLE_NUMBERS_H

#include <cmath>

// value rounded to the nearest whole number, halves away from zero (as llround); value - whole
// is exact, so the comparison with 0.5 is too.
inline double rounded_half_away(double value)
{
    const double whole = std::trunc(value);
    if (std::fabs(value - whole) >= 0.5) return value > 0 ? whole + 1 : whole - 1;
    return whole;
}

// A finite whole number modulo a power of two, with the sign of whole (as fmod). Every step is
// exact: the division and the product only shift the exponent, and the difference of two numbers
// within a factor of two of each other is exact.
inline double modulo_power_of_two(double whole, double power_of_two)
{
    return whole - power_of_two * std::trunc(whole / power_of_two);
}

#endif
