// ExpFit and the settings that configure it (SetOptAlgo, SetParamBounds, MathErr).
#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>

#include <cmath>
#include <limits>
#include <vector>

#include "exp_model.h"
#include "optimisers.h"
#include "param_map.h"
#include "tpmath.h"
#include "vectors.h"

namespace {

constexpr int kBoundSlots = 256;  // parameter indices are bytes

TOptAlgo algorithm = NL_MARQ;
int last_status = MatOk;

struct Bounds {
    double lo[kBoundSlots];
    double hi[kBoundSlots];
    Bounds()
    {
        for (int i = 0; i < kBoundSlots; ++i) {
            lo[i] = -std::numeric_limits<double>::infinity();
            hi[i] = std::numeric_limits<double>::infinity();
        }
    }
} bounds;

bool vector_holds(const double *v, long ub)
{
    const long have = tpmath::vector_upper_index(v);
    return have < 0 || ub <= have;  // a vector the library did not make cannot be checked
}

// V := residual variance * (J'J)^-1 for the fitted parameters, zero elsewhere in 0..2*Nexp.
bool write_covariance(tpmath::ExpModel &model, PMatrix V, int last_index)
{
    for (int i = 0; i <= last_index; ++i)
        for (int j = 0; j <= last_index; ++j) V[i][j] = 0.0;
    const std::vector<int> &fitted = model.fitted();
    const std::size_t n = model.points(), m = fitted.size();
    if (m == 0) return true;
    const std::vector<double> p = model.fitted_values();
    std::vector<double> J(n * m);
    model.jacobian(p.data(), J.data());
    gsl_matrix *A = gsl_matrix_calloc(m, m);
    for (std::size_t k = 0; k < n; ++k) {
        const double *row = &J[k * m];
        for (std::size_t a = 0; a < m; ++a)
            for (std::size_t b = 0; b <= a; ++b) *gsl_matrix_ptr(A, a, b) += row[a] * row[b];
    }
    for (std::size_t a = 0; a < m; ++a)
        for (std::size_t b = 0; b < a; ++b) gsl_matrix_set(A, b, a, gsl_matrix_get(A, a, b));
    bool ok = gsl_linalg_cholesky_decomp1(A) == GSL_SUCCESS && gsl_linalg_cholesky_invert(A) == GSL_SUCCESS;
    if (ok) {
        const double ssr = model.sum_of_squares(p.data(), nullptr);
        const double variance = n > m ? ssr / static_cast<double>(n - m) : 0.0;
        for (std::size_t a = 0; a < m; ++a)
            for (std::size_t b = 0; b < m; ++b) V[fitted[a]][fitted[b]] = variance * gsl_matrix_get(A, a, b);
    }
    gsl_matrix_free(A);
    return ok;
}

int fit(PVector X, PVector Y, int Lb, int Ub, int Nexp, bool ConsTerm, int MaxIter, Float Tol, PVector B,
        PMatrix V)
{
    const int last_index = 2 * Nexp;
    if (!X || !Y || !B || Lb < 0 || Ub < Lb || Nexp < 1 || last_index >= kBoundSlots) return MatErrDim;
    if (!vector_holds(X, Ub) || !vector_holds(Y, Ub) || !vector_holds(B, last_index)) return MatErrDim;
    if (V) {
        long ub1 = 0, ub2 = 0;
        if (tpmath::matrix_upper_indices(V, &ub1, &ub2) && (ub1 < last_index || ub2 < last_index))
            return MatErrDim;
    }
    const std::size_t n = static_cast<std::size_t>(Ub - Lb) + 1;
    for (std::size_t k = 0; k < n; ++k)
        if (!std::isfinite(X[Lb + k]) || !std::isfinite(Y[Lb + k])) return MatErrFunc;

    tpmath::ExpModel model(X + Lb, Y + Lb, n, Nexp, ConsTerm);
    for (int b = 0; b <= last_index; ++b) model.full()[b] = B[b];
    if (!ConsTerm) model.full()[0] = 0.0;
    for (int b = ConsTerm ? 0 : 1; b <= last_index; ++b) {
        const double lo = bounds.lo[b], hi = bounds.hi[b];
        if (std::isnan(lo) || std::isnan(hi) || lo > hi) return MatErrBounds;
        if (lo == hi)
            model.full()[b] = lo;  // held, not fitted
        else
            model.add_fitted(b, lo, hi);
    }
    if (n < model.fitted().size()) return MatErrDim;

    std::vector<double> p = model.fitted_values();
    tpmath::move_inside(p, model.lower(), model.upper());
    int status = MatOk;
    if (!p.empty()) {
        switch (algorithm) {
        case NL_SIMP: status = tpmath::fit_simplex(model, p, MaxIter, Tol); break;
        case NL_BFGS: status = tpmath::fit_bfgs(model, p, MaxIter, Tol); break;
        case NL_SA: status = tpmath::fit_annealing(model, p, MaxIter, Tol); break;
        case NL_GA: status = tpmath::fit_genetic(model, p, MaxIter, Tol); break;
        default: status = tpmath::fit_marquardt(model, p, MaxIter, Tol); break;
        }
    }
    model.set_fitted(p.data());
    for (int b = ConsTerm ? 0 : 1; b <= last_index; ++b) B[b] = model.full()[b];
    if (V && !write_covariance(model, V, last_index) && status == MatOk) status = MatSing;
    return status;
}

}  // namespace

extern "C" void SetOptAlgo(TOptAlgo Algo)
{
    algorithm = Algo <= NL_GA ? Algo : static_cast<TOptAlgo>(NL_MARQ);
}

extern "C" TOptAlgo GetOptAlgo(void)
{
    return algorithm;
}

extern "C" void SetParamBounds(unsigned char ParamIndex, Float B1, Float B2)
{
    bounds.lo[ParamIndex] = B1;
    bounds.hi[ParamIndex] = B2;
}

extern "C" void ExpFit(PVector X, PVector Y, int Lb, int Ub, int Nexp, bool ConsTerm, int MaxIter, Float Tol,
                       PVector B, PMatrix V)
{
    // GSL's default handler aborts the process on an error; the fit reports through MathErr instead.
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    last_status = fit(X, Y, Lb, Ub, Nexp, ConsTerm, MaxIter, Tol, B, V);
    gsl_set_error_handler(previous);
}

extern "C" int MathErr(void)
{
    return last_status;
}
