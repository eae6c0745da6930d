// Solving the linear parameters for given rates, and the gradient and Gauss-Newton matrix of the
// rates, from one pass's Gram matrix.
#include "separable_evaluation.h"

#include <algorithm>
#include <cfloat>

#include "small_systems.h"

namespace tpmath {
namespace {

// Refining passes at most, and the relative accuracy of the sum of squares that ends them; the
// rounding of a Gram matrix entry relative to the sizes summed into it.
constexpr int kMostRefinements = 3;
constexpr double kRefined = 1e-8;
constexpr double kSumRounding = 8.0 * DBL_EPSILON;

}  // namespace

void set_rates(const ExpProblem &problem, std::vector<double> &p, const double *rates)
{
    for (std::size_t j = 0; j < problem.rates().size(); ++j) {
        const int b = problem.rates()[j];
        if (!problem.bound(b - 1).held()) {
            const double at = rates[j] >= 0.0 ? problem.smallest_x() : problem.largest_x();
            const double rescaled = p[b - 1] * std::exp((rates[j] - p[b]) * at);
            if (std::isfinite(rescaled)) p[b - 1] = rescaled;
        }
        p[b] = rates[j];
    }
}

std::vector<double> rates_of(const ExpProblem &problem, const std::vector<double> &p)
{
    std::vector<double> k;
    for (int b : problem.rates()) k.push_back(p[b]);
    return k;
}

Evaluation evaluate(const ExpProblem &problem, const std::vector<double> &guess, bool derivatives,
                    double reject_above)
{
    Evaluation ev;
    ev.p = guess;
    const std::vector<int> &linear = problem.linear();
    const int nl = static_cast<int>(linear.size());
    for (int b : linear) ev.p[b] = std::clamp(ev.p[b], problem.bound(b).lo, problem.bound(b).hi);
    Moments &M = ev.moments;
    const int rc = problem.residual_column(derivatives);
    const double rounding = problem.rounding_floor();

    // The change of the linear parameters that minimises the sum of squares within their bounds.
    // Working on the residual of the guess, not on y, keeps the result as accurate as the
    // residual is small; when the change is large against the sum of squares it leaves (a poor
    // guess), a further pass from the changed parameters refines both.
    // The small systems' arrays are kept from call to call (a fit makes many evaluations); every
    // element is written before it is read.
    struct Workspace {
        std::vector<double> G, g, lo, hi, delta, Gf, h, solved;
        std::vector<char> held_at_bound;
        std::vector<int> free_linear;
    };
    thread_local Workspace workspace;
    auto &[G, g, lo, hi, delta, Gf, h, solved, held_at_bound, free_linear] = workspace;
    G.resize(static_cast<std::size_t>(nl) * nl);
    g.resize(nl);
    lo.resize(nl);
    hi.resize(nl);
    delta.resize(nl);
    held_at_bound.resize(nl);
    for (int pass = 0;; ++pass) {
        problem.moments(ev.p.data(), derivatives, M);
        if (!M.finite()) {
            ev.ssr = std::numeric_limits<double>::infinity();
            return ev;
        }
        for (int a = 0; a < nl; ++a) {
            for (int b = 0; b < nl; ++b) G[a * nl + b] = M.at(a, b);
            g[a] = M.at(a, rc);
            const Bound &bound = problem.bound(linear[a]);
            lo[a] = bound.lo - ev.p[linear[a]];
            hi[a] = bound.hi - ev.p[linear[a]];
        }
        solve_box_qp(nl, G.data(), g.data(), lo.data(), hi.data(), delta.data(), held_at_bound.data());
        double decrease = 0.0, size = M.at(rc, rc);
        for (int a = 0; a < nl; ++a) {
            double Gd = 0.0;
            for (int b = 0; b < nl; ++b) Gd += G[a * nl + b] * delta[b];
            decrease += delta[a] * (2.0 * g[a] - Gd);
            size += std::fabs(delta[a]) * (2.0 * std::fabs(g[a]) + std::fabs(Gd));
            const Bound &bound = problem.bound(linear[a]);
            const int b = linear[a];
            if (held_at_bound[a])
                ev.p[b] = delta[a] == lo[a] ? bound.lo : bound.hi;
            else
                ev.p[b] = std::clamp(ev.p[b] + delta[a], bound.lo, bound.hi);
        }
        ev.ssr = std::max(M.at(rc, rc) - decrease, 0.0);
        const double uncertain = kSumRounding * size;
        if (uncertain <= kRefined * ev.ssr + rounding || M.at(rc, rc) - decrease - uncertain > reject_above)
            break;
        if (pass == kMostRefinements) {
            // Exponentials so large against the residual that no pass resolves it: the point is
            // beyond what doubles can fit, and is treated like an overflow.
            ev.ssr = std::numeric_limits<double>::infinity();
            return ev;
        }
    }
    // The residual column now belongs to the solved parameters.
    for (int u = 0; u < M.size; ++u) {
        if (u == rc) continue;
        double shift = 0.0;
        for (int a = 0; a < nl; ++a) shift += delta[a] * M.at(u, a);
        M.at(u, rc) -= shift;
        M.at(rc, u) = M.at(u, rc);
    }
    M.at(rc, rc) = ev.ssr;
    if (!derivatives) return ev;

    // Gradient: d(ssr/2)/dk_i = a_i sum(x e_i r). Gauss-Newton matrix: a_i a_j times the inner
    // product of x e_i and x e_j after projecting out the columns of the free linear parameters.
    const int nr = static_cast<int>(problem.rates().size());
    free_linear.clear();
    for (int a = 0; a < nl; ++a)
        if (!held_at_bound[a]) free_linear.push_back(a);
    const int nf = static_cast<int>(free_linear.size());
    Gf.resize(static_cast<std::size_t>(nf) * nf);
    h.resize(static_cast<std::size_t>(nf) * nr);
    solved.resize(static_cast<std::size_t>(nf) * nr);
    for (int a = 0; a < nf; ++a)
        for (int b = 0; b < nf; ++b) Gf[a * nf + b] = M.at(free_linear[a], free_linear[b]);
    for (int a = 0; a < nf; ++a)
        for (int j = 0; j < nr; ++j) h[a * nr + j] = M.at(problem.derivative_column(j), free_linear[a]);
    // A column that no solve resolves is left 0.
    solve_semidefinite_columns(nf, Gf.data(), nr, h.data(), solved.data());
    ev.gradient.assign(nr, 0.0);
    ev.curvature.assign(static_cast<std::size_t>(nr) * nr, 0.0);
    for (int j = 0; j < nr; ++j) {
        const double aj = ev.p[problem.rates()[j] - 1];
        const int cj = problem.derivative_column(j);
        ev.gradient[j] = aj * M.at(cj, rc);
        for (int k = 0; k < nr; ++k) {
            const double ak = ev.p[problem.rates()[k] - 1];
            const int ck = problem.derivative_column(k);
            double projected = M.at(cj, ck);
            for (int a = 0; a < nf; ++a) projected -= M.at(cj, free_linear[a]) * solved[a * nr + k];
            ev.curvature[j * nr + k] = aj * ak * projected;
        }
    }
    for (int j = 0; j < nr; ++j) {
        double &diag = ev.curvature[j * nr + j];
        diag = std::max(diag, 0.0);  // rounding may leave a projected norm slightly negative
    }
    return ev;
}

}  // namespace tpmath
