// Divisions and products that stop the run instead of producing infinities or NaNs.
#include "checked_float.h"

#include <cmath>

#include "run_error.h"

namespace curvan {
namespace {

double Finite(double r)
{
    if (std::isnan(r)) throw RunError("Invalid floating point operation");
    if (std::isinf(r)) throw RunError("Floating point overflow");
    return r;
}

}  // namespace

double Divide(double a, double b)
{
    if (b == 0.0)
        throw RunError(a == 0.0 || std::isnan(a) ? "Invalid floating point operation" : "Division by zero");
    return Finite(a / b);
}

double Multiply(double a, double b)
{
    return Finite(a * b);
}

}  // namespace curvan
