// Number texts and rounding of the monitor window: the clipboard's general number format, the
// magnet temperature's two decimals, and rounding of halves to the even integer.
#ifndef VIGILO_NUMBER_FORMAT_H
#define VIGILO_NUMBER_FORMAT_H

#include <string>

namespace vigilo {

// Nearest integer; an exact half goes to the even neighbour (250.5 -> 250, 25.5 -> 26).
double RoundHalfEven(double value);

// Up to 15 significant digits, no trailing zeros, no decimal point for whole numbers
// (512, 406.85, 25.3203125); scientific form ("1.5E-7", "1E20") below 1E-5 and from 1E15 on.
// decimalPoint replaces the '.'.
std::string FormatGeneral(double value, const std::string &decimalPoint = ".");

// Fixed-point with two decimals (25.3203125 -> "25.32").
std::string FormatFixed2(double value, const std::string &decimalPoint = ".");

}  // namespace vigilo

#endif
