// The separable Levenberg-Marquardt fit of the rates, and the finish every search shares.
#include <algorithm>
#include <cmath>

#include "optimisers.h"
#include "small_systems.h"
#include "tpmath/tpmath.h"

namespace tpmath {
namespace {

// Damping at the start, relative to the diagonal of the Gauss-Newton matrix (Marquardt's
// scaling, which makes the steps independent of the units of the rates).
constexpr double kFirstDamping = 1e-3;
// A failed step while the Gauss-Newton step promises less than this fraction of the sum of
// squares means the fit has reached the rounding of its sums: it ends there.
constexpr double kRoundingLimited = 1e-10;
// A trial whose sum of squares on the screening points is this many times that of the current
// point is refused there.
constexpr double kClearlyWorse = 2.0;
// Relative decrease of the sum of squares at which the fit on the screening points hands over to
// all points: finer would be lost in the difference between the two.
constexpr double kRoughTolerance = 1e-6;
// Damping beyond which no step can lower the sum of squares any more.
constexpr double kLargestDamping = 1e20;

struct Step {
    std::vector<double> rates;  // the trial rates, within their bounds
    double predicted;           // decrease of ssr / 2 that the quadratic model predicts
};

// The step (G + damping diag(G)) d = -gradient over the rates that can move. A rate whose step
// would cross its bound goes to the bound and the step of the others is solved again with it
// there, so that the step is the best the quadratic model allows within the bounds.
Step damped_step(const ExpProblem &problem, const Evaluation &ev, const std::vector<char> &movable,
                 double damping)
{
    const int nr = static_cast<int>(problem.rates().size());
    // Kept from call to call (two a trial point); every element is written before it is read.
    struct Workspace {
        std::vector<int> use;
        std::vector<double> A, b, d, from, moved;
        std::vector<char> free_rate;
    };
    thread_local Workspace workspace;
    auto &[use, A, b, d, from, moved, free_rate] = workspace;
    from.resize(nr);
    for (int j = 0; j < nr; ++j) from[j] = ev.p[problem.rates()[j]];
    moved.assign(nr, 0.0);
    free_rate.assign(movable.begin(), movable.end());
    for (int round = 0; round <= nr; ++round) {
        use.clear();
        for (int j = 0; j < nr; ++j)
            if (free_rate[j]) use.push_back(j);
        const int m = static_cast<int>(use.size());
        A.resize(static_cast<std::size_t>(m) * m);
        b.resize(m);
        d.assign(m, 0.0);  // what a solve that gives up leaves
        for (int a = 0; a < m; ++a) {
            for (int c = 0; c < m; ++c) A[a * m + c] = ev.curvature[use[a] * nr + use[c]];
            A[a * m + a] *= 1.0 + damping;
            b[a] = -ev.gradient[use[a]];
            for (int j = 0; j < nr; ++j)
                b[a] -= ev.curvature[use[a] * nr + j] * (free_rate[j] ? 0.0 : moved[j]);
        }
        solve_semidefinite(m, A.data(), b.data(), d.data());
        bool crossed = false;
        for (int a = 0; a < m; ++a) {
            const int j = use[a];
            const Bound &bound = problem.bound(problem.rates()[j]);
            moved[j] = d[a];
            if (from[j] + d[a] < bound.lo || from[j] + d[a] > bound.hi) {
                moved[j] = (from[j] + d[a] < bound.lo ? bound.lo : bound.hi) - from[j];
                free_rate[j] = 0;
                crossed = true;
            }
        }
        if (!crossed) break;
    }
    Step step{from, 0.0};
    for (int j = 0; j < nr; ++j) {
        const Bound &bound = problem.bound(problem.rates()[j]);
        step.rates[j] = std::clamp(from[j] + moved[j], bound.lo, bound.hi);
        moved[j] = step.rates[j] - from[j];
    }
    double linear = 0.0, quadratic = 0.0;
    for (int j = 0; j < nr; ++j) {
        linear += ev.gradient[j] * moved[j];
        for (int k = 0; k < nr; ++k) quadratic += moved[j] * ev.curvature[j * nr + k] * moved[k];
    }
    step.predicted = -linear - 0.5 * quadratic;
    return step;
}

// The separable Marquardt steps themselves, on the points of problem.
Fit marquardt_steps(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol)
{
    Fit fit{evaluate(problem, start, true), MatOk};
    if (!fit.ev.finite()) {
        fit.status = MatNonConv;
        return fit;
    }
    const int nr = static_cast<int>(problem.rates().size());
    if (nr == 0) return fit;  // the linear parameters alone are solved exactly
    const double relative = std::max(tol, kFinestTolerance);
    const double rounding = problem.rounding_floor();
    double damping = kFirstDamping, growth = 2.0;
    int iterations = 0;
    const ExpProblem *screen = problem.screen();
    double screened_here = -1.0;  // sum of squares of the current point on the screen, -1 until known
    for (;;) {
        // A rate on a bound that the gradient presses against, or one whose exponential has no
        // effect (amplitude zero), takes no part in the step.
        std::vector<char> movable(nr);
        bool any = false;
        for (int j = 0; j < nr; ++j) {
            const Bound &bound = problem.bound(problem.rates()[j]);
            const double k = fit.ev.p[problem.rates()[j]], g = fit.ev.gradient[j];
            const bool pressed = (k <= bound.lo && g > 0.0) || (k >= bound.hi && g < 0.0);
            movable[j] = !pressed && fit.ev.curvature[j * nr + j] > 0.0;
            any = any || movable[j];
        }
        if (!any) break;
        const Step newton = damped_step(problem, fit.ev, movable, 0.0);
        const double promised = 2.0 * newton.predicted;
        if (promised <= relative * fit.ev.ssr + rounding) break;
        if (iterations >= max_iter) {
            fit.status = MatNonConv;
            break;
        }
        const Step step = damped_step(problem, fit.ev, movable, damping);
        std::vector<double> trial_p = fit.ev.p;
        set_rates(problem, trial_p, step.rates.data());
        ++iterations;
        // On many points a trial is first looked at on the screening points: one that is clearly
        // worse there is refused without a pass over all of them.
        bool refused = false;
        if (screen) {
            if (screened_here < 0.0) screened_here = evaluate(*screen, fit.ev.p, false).ssr;
            const double bar = kClearlyWorse * screened_here + kClearlyWorse * screen->rounding_floor();
            refused = !(evaluate(*screen, trial_p, false, bar).ssr <= bar);
        }
        Evaluation trial;
        if (!refused) trial = evaluate(problem, trial_p, true, fit.ev.ssr);
        if (trial.finite() && trial.ssr < fit.ev.ssr) {
            const double ratio =
                step.predicted > 0.0 ? (fit.ev.ssr - trial.ssr) / (2.0 * step.predicted) : 0.0;
            fit.ev = std::move(trial);
            screened_here = -1.0;
            damping *= std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * ratio - 1.0, 3));
            growth = 2.0;
        } else {
            if (promised <= kRoundingLimited * fit.ev.ssr + rounding) break;
            damping *= growth;
            growth *= 2.0;
            if (damping > kLargestDamping) break;
        }
    }
    return fit;
}

}  // namespace

Fit separable_marquardt(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol)
{
    // On many points the fit first runs on the screening points, where a step costs a fraction of
    // a pass over all of them, and goes on over all points from where it ended there: near the
    // optimum, where the steps converge fast.
    if (problem.screen()) {
        const Fit rough =
            separable_marquardt(*problem.screen(), start, max_iter, std::max(tol, kRoughTolerance));
        if (rough.ev.finite()) return marquardt_steps(problem, rough.ev.p, max_iter, tol);
    }
    return marquardt_steps(problem, start, max_iter, tol);
}

const ExpProblem &search_points(const ExpProblem &problem, std::optional<ExpProblem> &holder)
{
    if (problem.points() <= kSearchPoints) return problem;
    if (problem.screen()) return *problem.screen();
    holder.emplace(problem.thinned(kSearchPoints));
    return *holder;
}

Fit finish_search(const ExpProblem &problem, const std::vector<double> &start,
                  const std::vector<double> &found, int search_status, int max_iter, double tol)
{
    Fit own =
        restarted_if_degenerate(problem, separable_marquardt(problem, found, max_iter, tol), max_iter, tol);
    if (search_status != MatOk) own.status = MatNonConv;
    Fit plain =
        restarted_if_degenerate(problem, separable_marquardt(problem, start, max_iter, tol), max_iter, tol);
    return plain.ev.ssr < own.ev.ssr ? plain : own;
}

}  // namespace tpmath
