// Genetic-algorithm fits: NLopt's evolutionary algorithm ISRES (improved stochastic ranking
// evolution strategy) on the rates, the best member polished by the separable Marquardt fit.
//
// ISRES evolves a population of 20 * (m + 1) sets of the m fitted rates inside the box of
// rate_search_box (every member honours the bounds) by selection, recombination and mutation, on
// at most kSearchPoints points; max_iter generations are bred. (NLopt's other evolutionary
// strategy, ESCH, was tried and dropped: within the same number of generations it often missed the
// right basin.)
#include <nlopt.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "optimisers.h"
#include "param_map.h"
#include "rate_grid.h"
#include "rate_objective.h"
#include "tpmath/tpmath.h"

namespace tpmath {
namespace {

struct Search {
    RateObjective *objective;
    const GlobalBox *box;
    std::vector<double> rates;
};

double objective_at(unsigned /*n*/, const double *v, double * /*grad*/, void *data)
{
    auto &s = *static_cast<Search *>(data);
    s.box->to_p(v, s.rates.data());
    return (*s.objective)(s.rates.data());
}

// Population for m fitted rates (NLopt's own default for ISRES).
unsigned population_for(std::size_t m)
{
    return static_cast<unsigned>(20 * (m + 1));
}

}  // namespace

Fit fit_genetic(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol)
{
    std::optional<ExpProblem> thinned;
    const ExpProblem &search = search_points(problem, thinned);
    const std::size_t m = search.rates().size();
    if (m == 0) return separable_marquardt(problem, start, max_iter, tol);

    RateObjective objective(search, start);
    const RateBox limits = rate_search_box(search, rate_grid(search));
    const GlobalBox box(limits.lo, limits.hi, limits.scale);
    std::vector<double> v(m), lo(m), hi(m);
    const std::vector<double> rates = rates_of(search, start);
    for (std::size_t j = 0; j < m; ++j) {
        v[j] = box.to_v(j, rates[j]);
        lo[j] = box.lower(j);
        hi[j] = box.upper(j);
    }
    Search s{&objective, &box, std::vector<double>(m)};
    nlopt_opt opt = nlopt_create(NLOPT_GN_ISRES, static_cast<unsigned>(m));
    if (opt) {
        const unsigned population = population_for(m);
        const std::int64_t evaluations = std::min<std::int64_t>(std::int64_t{population} * max_iter, INT_MAX);
        nlopt_srand(kSearchSeed);
        nlopt_set_lower_bounds(opt, lo.data());
        nlopt_set_upper_bounds(opt, hi.data());
        nlopt_set_min_objective(opt, objective_at, &s);
        nlopt_set_population(opt, population);
        nlopt_set_maxeval(opt, static_cast<int>(evaluations));
        double minf = 0.0;
        nlopt_optimize(opt, v.data(), &minf);
        nlopt_destroy(opt);
    }
    // The objective remembers the best member met, the start when none beat it.
    return finish_search(problem, start, objective.best(), MatOk, max_iter, tol);
}

}  // namespace tpmath
