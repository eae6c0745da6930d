// Marquardt fits on GSL's trust-region Levenberg-Marquardt solver.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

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

void parameters_at(Context &c, const gsl_vector *w)
{
    for (std::size_t j = 0; j < c.p.size(); ++j) c.p[j] = c.map->to_p(j, gsl_vector_get(w, j));
}

int residuals(const gsl_vector *w, void *data, gsl_vector *f)
{
    auto &c = *static_cast<Context *>(data);
    parameters_at(c, w);
    if (f->stride != 1) return GSL_EBADLEN;
    c.model->residuals(c.p.data(), f->data);
    return GSL_SUCCESS;
}

int jacobian(const gsl_vector *w, void *data, gsl_matrix *J)
{
    auto &c = *static_cast<Context *>(data);
    parameters_at(c, w);
    const std::size_t m = c.p.size();
    if (J->tda != m) return GSL_EBADLEN;
    c.model->jacobian(c.p.data(), J->data);
    for (std::size_t j = 0; j < m; ++j) {
        const double chain = c.map->dp_dw(j, gsl_vector_get(w, j));
        gsl_vector_view column = gsl_matrix_column(J, j);
        gsl_vector_scale(&column.vector, chain);
    }
    return GSL_SUCCESS;
}

}  // namespace

int fit_marquardt(ExpModel &model, std::vector<double> &p, int max_iter, double tol)
{
    const std::size_t n = model.points(), m = p.size();
    LocalMap map(model.lower(), model.upper(), p);
    Context c{&model, &map, p};

    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = residuals;
    fdf.df = jacobian;
    fdf.fvv = nullptr;
    fdf.n = n;
    fdf.p = m;
    fdf.params = &c;

    gsl_multifit_nlinear_parameters settings = gsl_multifit_nlinear_default_parameters();
    settings.trs = gsl_multifit_nlinear_trs_lm;
    gsl_multifit_nlinear_workspace *w =
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &settings, n, m);
    if (!w) return MatNonConv;
    gsl_vector *w0 = gsl_vector_calloc(m);
    int status = MatNonConv;
    if (gsl_multifit_nlinear_init(w0, &fdf, w) == GSL_SUCCESS) {
        const double xtol = std::max(tol, DBL_EPSILON);
        const double gtol = std::max(tol, 0.0), ftol = std::max(tol, 0.0);
        bool stalled = false;
        for (int iter = 0; iter < max_iter; ++iter) {
            const int step = gsl_multifit_nlinear_iterate(w);
            if (step == GSL_ENOPROG) {
                // The solver resets its damping after a failed step; a second failure in a row means no
                // step lowers the sum of squares: the fit is as good as doubles allow.
                if (stalled) {
                    status = MatOk;
                    break;
                }
                stalled = true;
                continue;
            }
            if (step != GSL_SUCCESS) break;
            stalled = false;
            int info = 0;
            if (gsl_multifit_nlinear_test(xtol, gtol, ftol, &info, w) == GSL_SUCCESS) {
                status = MatOk;
                break;
            }
        }
        const gsl_vector *x = gsl_multifit_nlinear_position(w);
        for (std::size_t j = 0; j < m; ++j) p[j] = map.to_p(j, gsl_vector_get(x, j));
    }
    gsl_vector_free(w0);
    gsl_multifit_nlinear_free(w);
    return status;
}

}  // namespace tpmath
