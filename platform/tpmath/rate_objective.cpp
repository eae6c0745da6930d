// The rate-only objective of the searches.
#include "rate_objective.h"

namespace tpmath {

// Evaluates the start once so that guess_ and best_ hold its solved linear parameters; if it
// overflows, best_ssr_ stays at kOverflowPenalty, so the first finite trial replaces it.
RateObjective::RateObjective(const ExpProblem &problem, const std::vector<double> &start)
    : problem_(problem), guess_(start), best_(start), best_ssr_(kOverflowPenalty)
{
    const Evaluation ev = evaluate(problem_, start, false);
    if (ev.finite()) {
        guess_ = ev.p;
        best_ = ev.p;
        best_ssr_ = ev.ssr;
    }
}

double RateObjective::operator()(const double *rates, double *gradient)
{
    // Starts from the last finite evaluation's linear parameters, which set_rates rescales to the
    // new rates.
    std::vector<double> p = guess_;
    set_rates(problem_, p, rates);
    const Evaluation ev = evaluate(problem_, p, gradient != nullptr);
    const std::size_t nr = problem_.rates().size();
    // An overflow returns the penalty with a zero gradient and leaves guess_ unchanged.
    if (!ev.finite() || ev.ssr >= kOverflowPenalty) {
        if (gradient)
            for (std::size_t j = 0; j < nr; ++j) gradient[j] = 0.0;
        return kOverflowPenalty;
    }
    guess_ = ev.p;
    if (ev.ssr < best_ssr_) {
        best_ssr_ = ev.ssr;
        best_ = ev.p;
    }
    if (gradient)
        for (std::size_t j = 0; j < nr; ++j) gradient[j] = 2.0 * ev.gradient[j];
    return ev.ssr;
}

}  // namespace tpmath
