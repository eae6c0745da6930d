// Floating-point arithmetic that stops the run where the processor would raise an exception on
// the instrument PC: a non-zero value divided by zero ("Division by zero"), zero divided by zero
// ("Invalid floating point operation"), and a result too large for a double ("Floating point
// overflow"). Plain C++ would go on with infinities and NaNs instead.
#ifndef TESSORA_CURVAN_CHECKED_FLOAT_H
#define TESSORA_CURVAN_CHECKED_FLOAT_H

namespace curvan {

// a / b, or a RunError with the processor's message.
double Divide(double a, double b);

// a * b, or a RunError when the product overflows.
double Multiply(double a, double b);

}  // namespace curvan

#endif
