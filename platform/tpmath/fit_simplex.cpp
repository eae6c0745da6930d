// Simplex fits: GSL's Nelder-Mead minimiser (nmsimplex2) on the rates.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multimin.h>

#include <algorithm>
#include <cfloat>
#include <optional>

#include "optimisers.h"
#include "param_map.h"
#include "rate_objective.h"
#include "tpmath/tpmath.h"

namespace tpmath {
namespace {

// Passed to GSL through the void pointer of gsl_multimin_function: the shared objective, the map
// from the free variables w to rates, and a scratch buffer of rates that each evaluation
// overwrites.
struct Context {
    RateObjective *objective;
    const LocalMap *map;
    std::vector<double> rates;
};

// Turns the simplex's free variables into rates inside their bounds and evaluates the objective
// there, which also keeps the best rates met for finish_search.
double sum_of_squares(const gsl_vector *w, void *data)
{
    auto &c = *static_cast<Context *>(data);
    for (std::size_t j = 0; j < c.rates.size(); ++j) c.rates[j] = c.map->to_p(j, gsl_vector_get(w, j));
    return (*c.objective)(c.rates.data());
}

// First simplex: each vertex moves one rate by about a quarter of its size.
constexpr double kFirstStep = 0.25;

}  // namespace

Fit fit_simplex(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol)
{
    std::optional<ExpProblem> thinned;
    const ExpProblem &search = search_points(problem, thinned);
    const std::size_t m = search.rates().size();
    if (m == 0) return separable_marquardt(problem, start, max_iter, tol);

    std::vector<double> rates = rates_of(search, start), lo, hi;
    for (int b : search.rates()) {
        lo.push_back(search.bound(b).lo);
        hi.push_back(search.bound(b).hi);
    }
    // The start's rates must lie strictly inside their bounds, because LocalMap takes the
    // logarithm of the distance to each finite bound.
    move_inside(rates, lo, hi);
    std::vector<double> inside = start;
    set_rates(search, inside, rates.data());
    RateObjective objective(search, inside);
    LocalMap map(lo, hi, rates);
    Context c{&objective, &map, rates};

    gsl_multimin_function f{};
    f.f = sum_of_squares;
    f.n = m;
    f.params = &c;
    int status = MatNonConv;
    gsl_multimin_fminimizer *s = gsl_multimin_fminimizer_alloc(gsl_multimin_fminimizer_nmsimplex2, m);
    // All zeros: LocalMap makes w = 0 the starting rates, so the simplex starts at them.
    gsl_vector *w0 = gsl_vector_calloc(m);
    gsl_vector *step = gsl_vector_alloc(m);
    // In w units a step of 0.25 moves each rate by about a quarter of its size, or less near a
    // bound.
    gsl_vector_set_all(step, kFirstStep);
    if (s && gsl_multimin_fminimizer_set(s, &f, w0, step) == GSL_SUCCESS) {
        // Floored at 4 DBL_EPSILON so that a tolerance of zero can still be met.
        const double size_tol = std::max(tol, 4 * DBL_EPSILON);
        // status becomes MatOk only on the size test; a failed iteration or reaching max_iter
        // leaves MatNonConv.
        for (int iter = 0; iter < max_iter; ++iter) {
            if (gsl_multimin_fminimizer_iterate(s) != GSL_SUCCESS) break;
            if (gsl_multimin_test_size(gsl_multimin_fminimizer_size(s), size_tol) == GSL_SUCCESS) {
                status = MatOk;
                break;
            }
        }
    }
    gsl_vector_free(step);
    gsl_vector_free(w0);
    gsl_multimin_fminimizer_free(s);
    // The simplex's best rates, polished on all points, are weighed against the Marquardt fit from
    // the caller's start.
    return finish_search(problem, start, objective.best(), status, max_iter, tol);
}

}  // namespace tpmath
