// The fit as a function of its rates alone (variable projection): for given rates the constant
// and the amplitudes are the solution of a linear least-squares problem within their bounds, so
// every optimiser searches only the rates, and every trial point it looks at is already the best
// fit for those rates.
#ifndef TESSORA_TPMATH_SEPARABLE_EVALUATION_H
#define TESSORA_TPMATH_SEPARABLE_EVALUATION_H

#include <cmath>
#include <limits>
#include <vector>

#include "exp_problem.h"

namespace tpmath {

struct Evaluation {
    std::vector<double> p;  // B layout: the rates asked for, the best linear parameters for them
    double ssr = std::numeric_limits<double>::infinity();  // infinite when the model overflowed
    // With derivatives, per fitted rate (ExpProblem::rates() order): the gradient of ssr / 2, and
    // the Gauss-Newton matrix of the rates with the linear parameters projected out (Kaufman's
    // form), row-major.
    std::vector<double> gradient;
    std::vector<double> curvature;
    Moments moments;  // the pass's Gram matrix, its residual column at p
    bool finite() const { return std::isfinite(ssr); }
};

// One pass at the rates of guess; the linear parameters are solved starting from their values in
// guess (clamped into their bounds), which only affects rounding. Held parameters must already
// hold their values in guess. When the guess is poor enough for the rounding to matter, further
// passes refine the result, unless it is clearly above reject_above (a trial that will be
// refused anyway).
Evaluation evaluate(const ExpProblem &problem, const std::vector<double> &guess, bool derivatives,
                    double reject_above = std::numeric_limits<double>::infinity());

// Sets the rates of p (fitted ones, in ExpProblem::rates() order) from rates. A fitted amplitude
// is rescaled so that its exponential keeps its value at the end of the X range where it is
// largest (the first X for a decay, the last for growth): the guess for the new rates then
// leaves residuals of the size of the old ones, which keeps the solve for them accurate.
void set_rates(const ExpProblem &problem, std::vector<double> &p, const double *rates);
std::vector<double> rates_of(const ExpProblem &problem, const std::vector<double> &p);

}  // namespace tpmath

#endif
