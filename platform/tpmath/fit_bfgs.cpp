// BFGS fits: GSL's quasi-Newton minimiser (vector_bfgs2) on the rates, with the analytic gradient.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multimin.h>

#include <algorithm>
#include <optional>

#include "optimisers.h"
#include "param_map.h"
#include "rate_objective.h"
#include "tpmath/tpmath.h"

namespace tpmath {
namespace {

struct Context {
    RateObjective *objective;
    const LocalMap *map;
    std::vector<double> rates;
    std::vector<double> gradient;
};

double value_and_gradient(const gsl_vector *w, Context &c, gsl_vector *g)
{
    const std::size_t m = c.rates.size();
    for (std::size_t j = 0; j < m; ++j) c.rates[j] = c.map->to_p(j, gsl_vector_get(w, j));
    const double ssr = (*c.objective)(c.rates.data(), g ? c.gradient.data() : nullptr);
    if (g) {
        for (std::size_t j = 0; j < m; ++j)
            gsl_vector_set(g, j, c.gradient[j] * c.map->dp_dw(j, gsl_vector_get(w, j)));
    }
    return ssr;
}

double f(const gsl_vector *w, void *data)
{
    return value_and_gradient(w, *static_cast<Context *>(data), nullptr);
}

void df(const gsl_vector *w, void *data, gsl_vector *g)
{
    value_and_gradient(w, *static_cast<Context *>(data), g);
}

void fdf(const gsl_vector *w, void *data, double *value, gsl_vector *g)
{
    *value = value_and_gradient(w, *static_cast<Context *>(data), g);
}

// Length of the first trial step, and the accuracy of the line searches that GSL recommends for
// this minimiser.
constexpr double kFirstStep = 0.1;
constexpr double kLineSearchTol = 0.1;

// One BFGS run from the rates, with variables scaled around them; counts its iterations into used.
// Returns MatOk when the gradient test passed, MatNonConv when the budget ran out, and kStalled
// when no line search could lower the sum of squares.
constexpr int kStalled = 1;

int bfgs_pass(RateObjective &objective, const std::vector<double> &lo, const std::vector<double> &hi,
              std::vector<double> rates, int max_iter, double tol, int &used)
{
    const std::size_t m = rates.size();
    move_inside(rates, lo, hi);
    LocalMap map(lo, hi, rates);
    Context c{&objective, &map, rates, std::vector<double>(m)};

    gsl_multimin_function_fdf func{};
    func.f = f;
    func.df = df;
    func.fdf = fdf;
    func.n = m;
    func.params = &c;

    gsl_multimin_fdfminimizer *s = gsl_multimin_fdfminimizer_alloc(gsl_multimin_fdfminimizer_vector_bfgs2, m);
    if (!s) return MatNonConv;
    gsl_vector *w0 = gsl_vector_calloc(m);
    int status = MatNonConv;
    const double gtol = std::max(tol, 0.0);
    if (gsl_multimin_fdfminimizer_set(s, &func, w0, kFirstStep, kLineSearchTol) == GSL_SUCCESS) {
        if (gsl_multimin_test_gradient(gsl_multimin_fdfminimizer_gradient(s), gtol) == GSL_SUCCESS)
            status = MatOk;
        while (status == MatNonConv && used < max_iter) {
            ++used;
            if (gsl_multimin_fdfminimizer_iterate(s) != GSL_SUCCESS) {
                status = kStalled;
                break;
            }
            if (gsl_multimin_test_gradient(gsl_multimin_fdfminimizer_gradient(s), gtol) == GSL_SUCCESS)
                status = MatOk;
        }
    }
    gsl_vector_free(w0);
    gsl_multimin_fdfminimizer_free(s);
    return status;
}

}  // namespace

// When the line searches stall (the curvature model has gone stale, or the scaling of the
// variables no longer suits the point reached), BFGS is restarted from the best point with the
// variables scaled afresh; it has converged when a restart no longer lowers the sum of squares.
Fit fit_bfgs(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol)
{
    std::optional<ExpProblem> thinned;
    const ExpProblem &search = search_points(problem, thinned);
    if (search.rates().empty()) return separable_marquardt(problem, start, max_iter, tol);

    std::vector<double> lo, hi;
    for (int b : search.rates()) {
        lo.push_back(search.bound(b).lo);
        hi.push_back(search.bound(b).hi);
    }
    RateObjective objective(search, start);
    int used = 0, status = MatNonConv;
    while (used < max_iter) {
        const double before = objective.best_ssr();
        const int used_before = used;
        const int pass =
            bfgs_pass(objective, lo, hi, rates_of(search, objective.best()), max_iter, tol, used);
        if (pass == MatOk || (pass == kStalled && !(objective.best_ssr() < before * (1.0 - 1e-12)))) {
            status = MatOk;
            break;
        }
        if (used == used_before) break;  // the minimiser could not even start
    }
    return finish_search(problem, start, objective.best(), status, max_iter, tol);
}

}  // namespace tpmath
