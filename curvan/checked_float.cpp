// The faults of the checked divisions and products.
#include "checked_float.h"

#include "curvan/run_error.h"

namespace curvan {

void DivisionFault(double a, double b, double result)
{
    if (b == 0.0)
        throw RunError(a == 0.0 || std::isnan(a) ? "Invalid floating point operation" : "Division by zero");
    ProductFault(result);
}

void ProductFault(double result)
{
    throw RunError(std::isnan(result) ? "Invalid floating point operation" : "Floating point overflow");
}

}  // namespace curvan
