// The sum of squares as a function of the fitted rates alone, for the optimisers that search the
// rates directly (simplex, BFGS, annealing, genetic).
#ifndef TESSORA_TPMATH_RATE_OBJECTIVE_H
#define TESSORA_TPMATH_RATE_OBJECTIVE_H

#include <vector>

#include "exp_problem.h"
#include "separable_evaluation.h"

namespace tpmath {

// What a search sees where the model overflows: a value larger than any sum of squares it meets,
// yet finite, as GSL's minimisers require.
constexpr double kOverflowPenalty = 1e300;

class RateObjective {
public:
    // start: B layout, held parameters at their values.
    RateObjective(const ExpProblem &problem, const std::vector<double> &start);

    // The sum of squares at the rates (ExpProblem::rates() order) with the best linear parameters
    // for them; with gradient (d ssr / d rate) when gradient is not null. One pass.
    double operator()(const double *rates, double *gradient = nullptr);

    // The parameters of the smallest sum of squares met so far (the start's until a better one).
    const std::vector<double> &best() const { return best_; }
    double best_ssr() const { return best_ssr_; }

private:
    const ExpProblem &problem_;
    std::vector<double> guess_;  // linear parameters of the last finite evaluation
    std::vector<double> best_;
    double best_ssr_;
};

}  // namespace tpmath

#endif
