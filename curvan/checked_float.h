// Floating-point arithmetic that stops the run where the processor would raise an exception on
// the instrument PC: a non-zero value divided by zero ("Division by zero"), zero divided by zero
// ("Invalid floating point operation"), and a result too large for a double ("Floating point
// overflow"). Plain C++ would go on with infinities and NaNs instead.
//
// Scaling divides every point, so the checks are inline and only a fault leaves them.
#ifndef TESSORA_CURVAN_CHECKED_FLOAT_H
#define TESSORA_CURVAN_CHECKED_FLOAT_H

#include <cmath>

namespace curvan {

// Raise the RunError of a division a / b that gave result, or of a product that gave result.
[[noreturn]] void DivisionFault(double a, double b, double result);
[[noreturn]] void ProductFault(double result);

// a / b, or a RunError with the processor's message.
inline double Divide(double a, double b)
{
    const double result = a / b;
    if (b == 0.0 || !std::isfinite(result)) DivisionFault(a, b, result);
    return result;
}

// a * b, or a RunError when the product overflows.
inline double Multiply(double a, double b)
{
    const double result = a * b;
    if (!std::isfinite(result)) ProductFault(result);
    return result;
}

}  // namespace curvan

#endif
