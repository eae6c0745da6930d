// The Marquardt fit: a global search of the rates by separable Marquardt fits from the caller's
// start and from the best combinations of a rate grid, with restarts where a fit ends degenerate.
#include <algorithm>
#include <cmath>
#include <optional>

#include "optimisers.h"
#include "rate_grid.h"
#include "tpmath/tpmath.h"

namespace tpmath {
namespace {

// Grid combinations fitted from, besides the caller's start: one more than there are fitted rates,
// at most three.
constexpr int kMostGridStarts = 3;
// Two rates this close (relative) count as merged.
constexpr double kMerged = 1e-2;
// An exponential whose largest contribution stays below this fraction of the largest |y| counts
// as dropped out.
constexpr double kDroppedOut = 1e-9;
// A search result is worth polishing on all points when it beats the fit from the caller's start
// on the search points by more than this (relative), with other rates; the best kMostPolished are.
constexpr double kWorthPolishing = 1e-9;
constexpr double kOtherRates = 1e-6;
constexpr int kMostPolished = 2;
// A sum of squares this many times the rounding floor is above the rounding: fits that differ in it
// differ in more than their rounding.
constexpr double kAboveRounding = 1e6;

// The fitted rate (position in ExpProblem::rates()) that a degenerate fit wastes: one of two
// merged rates (the one of smaller amplitude), or one whose exponential contributes nothing.
// -1 when the fit uses every exponential.
int wasted_rate(const ExpProblem &problem, const std::vector<double> &p, double rate_size)
{
    const std::vector<int> &rates = problem.rates();
    const int nr = static_cast<int>(rates.size());
    for (int j = 0; j < nr; ++j) {
        const double a = p[rates[j] - 1], k = p[rates[j]];
        const double largest =
            std::fabs(a) * std::max(std::exp(-k * problem.smallest_x()), std::exp(-k * problem.largest_x()));
        if (largest <= kDroppedOut * problem.largest_abs_y()) return j;
    }
    for (int j = 0; j < nr; ++j) {
        for (int l = j + 1; l < nr; ++l) {
            const double kj = p[rates[j]], kl = p[rates[l]];
            if (std::fabs(kj - kl) <= kMerged * (std::max(std::fabs(kj), std::fabs(kl)) + rate_size))
                return std::fabs(p[rates[j] - 1]) < std::fabs(p[rates[l] - 1]) ? j : l;
        }
    }
    return -1;
}

// True when two rates lie within half a grid step of each other (near zero: within half the
// slowest grid rate).
bool close_in_grid(double a, double b, const std::vector<double> &grid)
{
    const double lo = std::min(a, b), hi = std::max(a, b);
    return hi - lo <= 0.5 * slowest_grid_rate(grid) || (lo > 0.0 && hi <= lo * std::sqrt(grid_step(grid)));
}

// True when every rate of p is close to the same rate of q (both sorted): a start that close is
// in q's basin.
bool near_in_grid(const ExpProblem &problem, const std::vector<double> &p, const std::vector<double> &q,
                  const std::vector<double> &grid)
{
    std::vector<double> a = rates_of(problem, p), b = rates_of(problem, q);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    for (std::size_t j = 0; j < a.size(); ++j)
        if (!close_in_grid(a[j], b[j], grid)) return false;
    return true;
}

// True when some rate of p (sorted) differs from that of q by more than kOtherRates.
bool other_rates(const ExpProblem &problem, const std::vector<double> &p, const std::vector<double> &q)
{
    std::vector<double> a = rates_of(problem, p), b = rates_of(problem, q);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    for (std::size_t j = 0; j < a.size(); ++j)
        if (std::fabs(a[j] - b[j]) > kOtherRates * std::max(std::fabs(a[j]), std::fabs(b[j]))) return true;
    return false;
}

}  // namespace

Fit restarted_if_degenerate(const ExpProblem &problem, Fit fit, int max_iter, double tol)
{
    const ExpProblem &scan = problem.screen() ? *problem.screen() : problem;
    return restarted_if_degenerate(problem, std::move(fit), max_iter, tol, rate_grid(scan));
}

Fit restarted_if_degenerate(const ExpProblem &problem, Fit fit, int max_iter, double tol,
                            const std::vector<double> &grid)
{
    const ExpProblem &scan = problem.screen() ? *problem.screen() : problem;
    // A restart may end degenerate again (another pair merges): up to one restart per rate.
    for (std::size_t restart = 0; restart < problem.rates().size() && fit.ev.finite(); ++restart) {
        const int j = wasted_rate(problem, fit.ev.p, slowest_grid_rate(grid));
        if (j < 0) break;
        const int b = problem.rates()[j];
        std::optional<Evaluation> best;
        const std::vector<double> now = rates_of(problem, fit.ev.p);
        for (double k : grid) {
            // A rate next to another one would merge with it again.
            bool apart = k >= problem.bound(b).lo && k <= problem.bound(b).hi;
            for (std::size_t l = 0; l < now.size() && apart; ++l) apart = !close_in_grid(k, now[l], grid);
            if (!apart) continue;
            std::vector<double> trial = fit.ev.p;
            std::vector<double> rates = now;
            rates[j] = k;
            set_rates(problem, trial, rates.data());
            Evaluation ev = evaluate(scan, trial, false);
            if (ev.finite() && (!best || ev.ssr < best->ssr)) best = std::move(ev);
        }
        if (!best) break;
        Fit again = separable_marquardt(problem, best->p, max_iter, tol);
        if (!(again.ev.ssr < fit.ev.ssr)) break;
        fit = std::move(again);
    }
    return fit;
}

Fit fit_marquardt(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol)
{
    Fit first = separable_marquardt(problem, start, max_iter, tol);
    if (problem.rates().empty()) return first;

    // The search runs on at most kSearchPoints points; on more, its best results are polished on
    // all of them.
    std::optional<ExpProblem> thinned;
    const ExpProblem &search = search_points(problem, thinned);
    const bool thin = &search != &problem;
    const std::vector<double> grid = rate_grid(search);
    const GridStarts grid_starts = best_grid_starts(
        search, start, grid, std::min(kMostGridStarts, static_cast<int>(problem.rates().size()) + 1));

    // Where the fit from the caller's start already stands (it converged, uses every exponential
    // with rates the grid tells apart, and leaves a sum of squares well above what rounding alone
    // accounts for), a grid start that leads down to the valley it ended in would end there too:
    // only the other grid starts are fitted, and when none is left the search ends with that fit.
    // This is done only where the search runs on fewer points than the fit: there a search
    // result replaces the fit only when it is clearly better and has other rates, which one from
    // the same valley never has, so the result is that of the full search.
    std::vector<double> first_rates = rates_of(problem, first.ev.p);
    std::sort(first_rates.begin(), first_rates.end());
    const bool first_stands = thin && first.status == MatOk && first.ev.finite() &&
                              first.ev.ssr > kAboveRounding * problem.rounding_floor() &&
                              wasted_rate(problem, first.ev.p, slowest_grid_rate(grid)) < 0 &&
                              wasted_rate(search, first.ev.p, slowest_grid_rate(grid)) < 0 &&
                              grid_starts.apart(first_rates);
    std::vector<std::vector<double>> starts;
    for (std::size_t s = 0; s < grid_starts.starts.size(); ++s)
        if (!first_stands || !grid_starts.leads_to(s, first_rates)) starts.push_back(grid_starts.starts[s]);
    if (first_stands && starts.empty()) return first;

    // The basin of the fit from the caller's start, at its optimum on the search points: what
    // every other fit must beat there.
    const Fit home = thin ? separable_marquardt(search, first.ev.p, max_iter, tol) : first;
    std::vector<Fit> found;
    // The search points have no screen of their own: the grid of the restarts is this one.
    found.push_back(restarted_if_degenerate(search, home, max_iter, tol, grid));
    const bool home_degenerate = wasted_rate(search, home.ev.p, slowest_grid_rate(grid)) >= 0;
    for (const std::vector<double> &from : starts) {
        if (!home_degenerate && near_in_grid(search, from, home.ev.p, grid)) continue;  // home's basin
        found.push_back(
            restarted_if_degenerate(search, separable_marquardt(search, from, max_iter, tol), max_iter, tol, grid));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Fit &a, const Fit &b) { return a.ev.ssr < b.ev.ssr; });
    if (!thin) return found.front().ev.ssr < first.ev.ssr ? found.front() : first;

    Fit best = first;
    int polished = 0;
    for (const Fit &f : found) {
        if (polished == kMostPolished || !(f.ev.ssr < home.ev.ssr * (1.0 - kWorthPolishing))) break;
        if (!other_rates(problem, f.ev.p, home.ev.p)) continue;
        Fit on_all = separable_marquardt(problem, f.ev.p, max_iter, tol);
        ++polished;
        if (on_all.ev.ssr < best.ev.ssr) best = std::move(on_all);
    }
    return best;
}

}  // namespace tpmath
