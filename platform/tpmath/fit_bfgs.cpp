// BFGS fits on GSL's quasi-Newton minimiser (vector_bfgs2) with the analytic gradient.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multimin.h>

#include <algorithm>

#include "optimisers.h"
#include "param_map.h"
#include "tpmath.h"

namespace tpmath {
namespace {

struct Context {
    ExpModel *model;
    const LocalMap *map;
    std::vector<double> p;
    std::vector<double> grad;
};

double value_and_gradient(const gsl_vector *w, Context &c, gsl_vector *g)
{
    const std::size_t m = c.p.size();
    for (std::size_t j = 0; j < m; ++j) c.p[j] = c.map->to_p(j, gsl_vector_get(w, j));
    const double ssr = c.model->sum_of_squares(c.p.data(), g ? c.grad.data() : nullptr);
    if (g) {
        for (std::size_t j = 0; j < m; ++j)
            gsl_vector_set(g, j, c.grad[j] * c.map->dp_dw(j, gsl_vector_get(w, j)));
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

// One BFGS run from p, with variables scaled around p; counts its iterations into used.
// Returns MatOk when the gradient test passed, MatNonConv when the budget ran out, and
// kStalled when no line search could lower the sum of squares.
constexpr int kStalled = 1;

int bfgs_pass(ExpModel &model, std::vector<double> &p, int max_iter, double tol, int &used)
{
    const std::size_t m = p.size();
    LocalMap map(model.lower(), model.upper(), p);
    Context c{&model, &map, p, std::vector<double>(m)};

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
            const int step = gsl_multimin_fdfminimizer_iterate(s);
            if (step != GSL_SUCCESS) {
                status = kStalled;
                break;
            }
            if (gsl_multimin_test_gradient(gsl_multimin_fdfminimizer_gradient(s), gtol) == GSL_SUCCESS)
                status = MatOk;
        }
        const gsl_vector *x = gsl_multimin_fdfminimizer_x(s);
        for (std::size_t j = 0; j < m; ++j) p[j] = map.to_p(j, gsl_vector_get(x, j));
    }
    gsl_vector_free(w0);
    gsl_multimin_fdfminimizer_free(s);
    return status;
}

}  // namespace

// When the line searches stall (the curvature model has gone stale, or the scaling of the
// variables no longer suits the point reached), BFGS is restarted from where it stopped with the
// variables scaled afresh; it has converged when a restart no longer lowers the sum of squares.
int fit_bfgs(ExpModel &model, std::vector<double> &p, int max_iter, double tol)
{
    int used = 0;
    double ssr = model.sum_of_squares(p.data(), nullptr);
    while (used < max_iter) {
        std::vector<double> trial = p;
        move_inside(trial, model.lower(), model.upper());
        const int status = bfgs_pass(model, trial, max_iter, tol, used);
        const double trial_ssr = model.sum_of_squares(trial.data(), nullptr);
        if (trial_ssr <= ssr) p = trial;
        if (status == MatOk) return MatOk;
        if (status == kStalled && !(trial_ssr < ssr * (1.0 - 1e-12))) return MatOk;
        ssr = std::min(ssr, trial_ssr);
    }
    return MatNonConv;
}

}  // namespace tpmath
