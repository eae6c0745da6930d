// ExpFit and the settings that configure it (SetOptAlgo, SetParamBounds, MathErr).
#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_matrix.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "exp_problem.h"
#include "optimisers.h"
#include "tpmath/tpmath.h"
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

// V := residual variance * (J'J)^-1 over the fitted parameters, zero elsewhere in 0..2*Nexp. J'J
// comes from the Gram matrix of the final pass: the columns of the constant and the amplitudes are
// there as they are; the derivative by rate i is -a_i x exp(-k_i x).
bool write_covariance(const tpmath::ExpProblem &problem, const tpmath::Evaluation &ev, PMatrix V,
                      int last_index)
{
    for (int i = 0; i <= last_index; ++i)
        for (int j = 0; j <= last_index; ++j) V[i][j] = 0.0;
    struct Column {
        int b;          // B index
        int column;     // column of the Gram matrix
        double factor;  // its derivative is factor times that column
    };
    std::vector<Column> fitted;
    for (std::size_t a = 0; a < problem.linear().size(); ++a)
        fitted.push_back({problem.linear()[a], static_cast<int>(a), 1.0});
    for (std::size_t j = 0; j < problem.rates().size(); ++j) {
        const int b = problem.rates()[j];
        fitted.push_back({b, problem.derivative_column(static_cast<int>(j)), -ev.p[b - 1]});
    }
    const std::size_t m = fitted.size();
    if (m == 0) return true;
    if (!ev.moments.finite() || ev.moments.size != problem.residual_column(true) + 1) return false;
    gsl_matrix *A = gsl_matrix_alloc(m, m);
    for (std::size_t u = 0; u < m; ++u)
        for (std::size_t w = 0; w < m; ++w)
            gsl_matrix_set(A, u, w,
                           fitted[u].factor * fitted[w].factor *
                               ev.moments.at(fitted[u].column, fitted[w].column));
    const bool ok =
        gsl_linalg_cholesky_decomp1(A) == GSL_SUCCESS && gsl_linalg_cholesky_invert(A) == GSL_SUCCESS;
    if (ok) {
        const std::size_t n = problem.points();
        const double ssr = ev.moments.at(problem.residual_column(true), problem.residual_column(true));
        const double variance = n > m ? ssr / static_cast<double>(n - m) : 0.0;
        for (std::size_t u = 0; u < m; ++u)
            for (std::size_t w = 0; w < m; ++w)
                V[fitted[u].b][fitted[w].b] = variance * gsl_matrix_get(A, u, w);
    }
    gsl_matrix_free(A);
    return ok;
}

// Start values as the fit needs them: held parameters at their value, the others within their
// bounds (a value that is not finite goes to the middle of its bounds, or next to its one finite
// bound, or to 0).
std::vector<double> start_within_bounds(const PVector B, const std::vector<tpmath::Bound> &box, bool constant)
{
    std::vector<double> p(box.size(), 0.0);
    for (std::size_t b = constant ? 0 : 1; b < box.size(); ++b) {
        const double lo = box[b].lo, hi = box[b].hi;
        double v = B[b];
        if (!std::isfinite(v)) {
            if (std::isfinite(lo) && std::isfinite(hi))
                v = lo + (hi - lo) / 2;
            else if (std::isfinite(lo))
                v = lo + 1.0;
            else if (std::isfinite(hi))
                v = hi - 1.0;
            else
                v = 0.0;
        }
        p[b] = std::clamp(v, lo, hi);
    }
    return p;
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

    std::vector<tpmath::Bound> box(last_index + 1, tpmath::Bound{0.0, 0.0});
    for (int b = ConsTerm ? 0 : 1; b <= last_index; ++b) {
        const double lo = bounds.lo[b], hi = bounds.hi[b];
        if (std::isnan(lo) || std::isnan(hi) || lo > hi) return MatErrBounds;
        box[b] = {lo, hi};
    }
    const tpmath::ExpProblem problem(X + Lb, Y + Lb, n, Nexp, ConsTerm, box);
    if (n < static_cast<std::size_t>(problem.fitted_count())) return MatErrDim;

    const std::vector<double> start = start_within_bounds(B, box, ConsTerm);
    tpmath::Fit result{tpmath::Evaluation{}, MatNonConv};
    if (problem.fitted_count() == 0 || MaxIter <= 0) {
        // Nothing to fit, or no iteration allowed: the start stands.
        result.ev.p = start;
        problem.moments(start.data(), true, result.ev.moments);
        result.status = problem.fitted_count() == 0 ? MatOk : MatNonConv;
    } else {
        switch (algorithm) {
        case NL_SIMP: result = tpmath::fit_simplex(problem, start, MaxIter, Tol); break;
        case NL_BFGS: result = tpmath::fit_bfgs(problem, start, MaxIter, Tol); break;
        case NL_SA: result = tpmath::fit_annealing(problem, start, MaxIter, Tol); break;
        case NL_GA: result = tpmath::fit_genetic(problem, start, MaxIter, Tol); break;
        default: result = tpmath::fit_marquardt(problem, start, MaxIter, Tol); break;
        }
    }
    for (int b = ConsTerm ? 0 : 1; b <= last_index; ++b) B[b] = result.ev.p[b];
    int status = result.status;
    if (V && !write_covariance(problem, result.ev, V, last_index) && status == MatOk) status = MatSing;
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
