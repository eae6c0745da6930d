// Simplex fits on GSL's Nelder-Mead minimiser (nmsimplex2).
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multimin.h>

#include <algorithm>
#include <cfloat>

#include "optimisers.h"
#include "param_map.h"
#include "tpmath.h"

namespace tpmath {
namespace {

struct Context {
    ExpModel *model;
    const LocalMap *map;
    std::vector<double> p;
};

double sum_of_squares(const gsl_vector *w, void *data)
{
    auto &c = *static_cast<Context *>(data);
    for (std::size_t j = 0; j < c.p.size(); ++j) c.p[j] = c.map->to_p(j, gsl_vector_get(w, j));
    return c.model->sum_of_squares(c.p.data(), nullptr);
}

// First simplex: each vertex moves one parameter by about a quarter of its size.
constexpr double kFirstStep = 0.25;

}  // namespace

int fit_simplex(ExpModel &model, std::vector<double> &p, int max_iter, double tol)
{
    const std::size_t m = p.size();
    LocalMap map(model.lower(), model.upper(), p);
    Context c{&model, &map, p};

    gsl_multimin_function f{};
    f.f = sum_of_squares;
    f.n = m;
    f.params = &c;

    gsl_multimin_fminimizer *s = gsl_multimin_fminimizer_alloc(gsl_multimin_fminimizer_nmsimplex2, m);
    if (!s) return MatNonConv;
    gsl_vector *w0 = gsl_vector_calloc(m);
    gsl_vector *step = gsl_vector_alloc(m);
    gsl_vector_set_all(step, kFirstStep);
    int status = MatNonConv;
    if (gsl_multimin_fminimizer_set(s, &f, w0, step) == GSL_SUCCESS) {
        const double size_tol = std::max(tol, 4 * DBL_EPSILON);
        for (int iter = 0; iter < max_iter; ++iter) {
            if (gsl_multimin_fminimizer_iterate(s) != GSL_SUCCESS) break;
            if (gsl_multimin_test_size(gsl_multimin_fminimizer_size(s), size_tol) == GSL_SUCCESS) {
                status = MatOk;
                break;
            }
        }
        const gsl_vector *x = gsl_multimin_fminimizer_x(s);
        for (std::size_t j = 0; j < m; ++j) p[j] = map.to_p(j, gsl_vector_get(x, j));
    }
    gsl_vector_free(step);
    gsl_vector_free(w0);
    gsl_multimin_fminimizer_free(s);
    return status;
}

}  // namespace tpmath
