// The grid of starting rates and the search of its combinations.
#include "rate_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "pass_kernel.h"
#include "separable_evaluation.h"
#include "small_systems.h"

namespace tpmath {
namespace {

constexpr double kGridPerDecade = 3.0;
constexpr int kMostGridRates = 20;
// The fastest growing exponential the global searches try, in slowest grid rates: it grows by
// e^20 over the data's X span. Beyond that its amplitude is lost in the rounding of the others.
constexpr double kGrowingReach = 40.0;
// Combinations of grid rates looked at, at most; beyond it the grid is thinned.
constexpr double kMostCombinations = 2000.0;
// Combinations evaluated by a pass each (when an amplitude with a fitted rate is held), at most.
constexpr double kMostPassCombinations = 200.0;

double combinations(int n, int k)
{
    if (k < 0 || k > n) return 0.0;
    double c = 1.0;
    for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    return c;
}

// Every other rate of the grid, keeping 0 and the slowest and fastest rates.
std::vector<double> thin_out(const std::vector<double> &grid)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (grid[i] == 0.0 || i % 2 == 0 || i + 1 == grid.size()) out.push_back(grid[i]);
    return out;
}

// The combinations looked at, in the order of the search, in flat arrays (a search makes a
// thousand and more): for each, its sum of squares, the grid index of each fitted rate and the
// linear parameters (ExpProblem::linear() order).
struct Candidates {
    std::size_t rates = 0, linear = 0;  // per combination
    std::vector<double> ssr;
    std::vector<int> indices;
    std::vector<double> linears;
    std::size_t size() const { return ssr.size(); }
    void reserve(std::size_t combinations)
    {
        ssr.reserve(combinations);
        indices.reserve(combinations * rates);
        linears.reserve(combinations * linear);
    }
    const int *index(std::size_t c) const { return indices.data() + c * rates; }
    const double *linear_of(std::size_t c) const { return linears.data() + c * linear; }
    void add(double sum, const std::vector<int> &index, const double *values)
    {
        ssr.push_back(sum);
        indices.insert(indices.end(), index.begin(), index.end());
        linears.insert(linears.end(), values, values + linear);
    }
};

// Steps through the ascending index combinations of k out of n; false after the last.
bool next_combination(std::vector<int> &index, int n)
{
    const int k = static_cast<int>(index.size());
    for (int l = k - 1; l >= 0; --l) {
        if (index[l] < n - k + l) {
            ++index[l];
            for (int r = l + 1; r < k; ++r) index[r] = index[r - 1] + 1;
            return true;
        }
    }
    return false;
}

bool within_bounds(const ExpProblem &problem, const std::vector<double> &grid, const std::vector<int> &index)
{
    for (std::size_t l = 0; l < index.size(); ++l) {
        const Bound &b = problem.bound(problem.rates()[l]);
        if (grid[index[l]] < b.lo || grid[index[l]] > b.hi) return false;
    }
    return true;
}

// Every combination, each evaluated from the Gram matrix of the grid's exponentials. Needs every
// exponential with a fitted rate to have a fitted amplitude.
Candidates search_by_gram(const ExpProblem &problem, const std::vector<double> &p,
                                      const std::vector<double> &grid)
{
    const int q = problem.exponentials();
    const std::vector<int> &linear = problem.linear();
    const int nl = static_cast<int>(linear.size());
    const int nr = static_cast<int>(problem.rates().size());
    // Columns: the linear parameters whose exponential keeps its rate (and the constant), then the
    // grid's exponentials, then the target: y less what the held parameters contribute.
    std::vector<int> fixed_linear;  // positions in linear()
    for (int a = 0; a < nl; ++a) {
        const int b = linear[a];
        if (b == 0 || problem.bound(b + 1).held()) fixed_linear.push_back(a);
    }
    const int nf = static_cast<int>(fixed_linear.size());
    const int ng = static_cast<int>(grid.size());
    const int s = nf + ng + 1;
    // The columns over all points (a problem of at most kSearchPoints), then their inner products.
    const std::size_t m = problem.points();
    const PassKernel &kernel = pass_kernel();
    std::vector<double> columns(static_cast<std::size_t>(s) * m);
    auto column_of = [&](int c) { return columns.data() + static_cast<std::size_t>(c) * m; };
    for (int c = 0; c < nf; ++c) {
        const int b = linear[fixed_linear[c]];
        if (b == 0)
            std::fill(column_of(c), column_of(c) + m, 1.0);
        else
            kernel.negated_exponentials(problem.x(), p[b + 1], column_of(c), m);
    }
    for (int g = 0; g < ng; ++g) kernel.negated_exponentials(problem.x(), grid[g], column_of(nf + g), m);
    double *target = column_of(s - 1);
    std::copy(problem.y(), problem.y() + m, target);
    if (problem.has_constant() && problem.bound(0).held())
        for (std::size_t k = 0; k < m; ++k) target[k] -= p[0];
    std::vector<double> held(m);
    for (int i = 1; i <= q; ++i) {
        if (!problem.bound(2 * i - 1).held()) continue;
        kernel.negated_exponentials(problem.x(), p[2 * i], held.data(), m);
        for (std::size_t k = 0; k < m; ++k) target[k] -= p[2 * i - 1] * held[k];
    }
    std::vector<double> W(static_cast<std::size_t>(s) * s, 0.0);
    std::vector<const double *> partners;
    std::vector<int> partner_index;
    std::vector<double> products(s);
    for (int a = 0; a < s; ++a) {
        // One fitted rate never puts two grid exponentials together: only their own squares.
        const bool grid_column = a >= nf && a < nf + ng;
        partners.assign(1, column_of(a));
        partner_index.assign(1, a);
        for (int b = grid_column && nr < 2 ? nf + ng : a + 1; b < s; ++b) {
            partners.push_back(column_of(b));
            partner_index.push_back(b);
        }
        kernel.dots(column_of(a), partners.data(), partners.size(), m, products.data());
        for (std::size_t k = 0; k < partners.size(); ++k) W[a * s + partner_index[k]] = products[k];
    }
    for (int a = 0; a < s; ++a)
        for (int b = 0; b < a; ++b) W[a * s + b] = W[b * s + a];
    Candidates found{static_cast<std::size_t>(nr), static_cast<std::size_t>(nl), {}, {}, {}};
    if (nr == 0 || nr > ng) return found;
    for (double w : W)
        if (!std::isfinite(w)) return found;
    found.reserve(static_cast<std::size_t>(combinations(ng, nr)));

    // The linear parameters of a combination, in linear() order, and their Gram columns.
    std::vector<int> column(nl);
    for (int c = 0; c < nf; ++c) column[fixed_linear[c]] = c;
    std::vector<int> rate_linear(nr);  // position in linear() of the amplitude of each fitted rate
    for (int j = 0; j < nr; ++j)
        rate_linear[j] = static_cast<int>(std::find(linear.begin(), linear.end(), problem.rates()[j] - 1) -
                                          linear.begin());
    std::vector<double> G(static_cast<std::size_t>(nl) * nl), h(nl), a0(nl), g(nl), lo(nl), hi(nl), d(nl);
    std::vector<double> values(nl);
    std::vector<char> on_bound(nl);
    // The linear parameters' bounds, about the point nearest zero within them: the same for every
    // combination.
    for (int a = 0; a < nl; ++a) {
        const Bound &bound = problem.bound(linear[a]);
        a0[a] = std::clamp(0.0, bound.lo, bound.hi);
        lo[a] = bound.lo - a0[a];
        hi[a] = bound.hi - a0[a];
    }
    std::vector<int> index(nr);
    std::iota(index.begin(), index.end(), 0);
    do {
        if (!within_bounds(problem, grid, index)) continue;
        for (int j = 0; j < nr; ++j) column[rate_linear[j]] = nf + index[j];
        for (int a = 0; a < nl; ++a) {
            for (int b = 0; b < nl; ++b) G[a * nl + b] = W[column[a] * s + column[b]];
            h[a] = W[column[a] * s + s - 1];
        }
        for (int a = 0; a < nl; ++a) {
            g[a] = h[a];
            for (int b = 0; b < nl; ++b) g[a] -= G[a * nl + b] * a0[b];
        }
        solve_box_qp(nl, G.data(), g.data(), lo.data(), hi.data(), d.data(), on_bound.data());
        double ssr = W[s * s - 1];
        for (int a = 0; a < nl; ++a) values[a] = a0[a] + d[a];
        for (int a = 0; a < nl; ++a) {
            double Ga = 0.0;
            for (int b = 0; b < nl; ++b) Ga += G[a * nl + b] * values[b];
            ssr += values[a] * (Ga - 2.0 * h[a]);
        }
        if (std::isfinite(ssr)) found.add(ssr, index, values.data());
    } while (next_combination(index, ng));
    return found;
}

// Every combination, each evaluated by a pass over the points.
Candidates search_by_passes(const ExpProblem &problem, const std::vector<double> &p,
                            const std::vector<double> &grid)
{
    const int nr = static_cast<int>(problem.rates().size());
    const int ng = static_cast<int>(grid.size());
    Candidates found{static_cast<std::size_t>(nr), problem.linear().size(), {}, {}, {}};
    std::vector<double> values;
    if (nr == 0 || nr > ng) return found;
    std::vector<int> index(nr);
    std::iota(index.begin(), index.end(), 0);
    std::vector<double> rates(nr), trial = p;
    do {
        if (!within_bounds(problem, grid, index)) continue;
        for (int j = 0; j < nr; ++j) rates[j] = grid[index[j]];
        set_rates(problem, trial, rates.data());
        const Evaluation ev = evaluate(problem, trial, false);
        if (!ev.finite()) continue;
        values.clear();
        for (int b : problem.linear()) values.push_back(ev.p[b]);
        found.add(ev.ssr, index, values.data());
    } while (next_combination(index, ng));
    return found;
}

// The sums of squares of the combinations, by grid index: each combination as one number (its
// indices as digits of base ng), in ascending order, as the search lists them.
class GridSums {
public:
    GridSums(const Candidates &found, int ng) : base_(static_cast<std::uint64_t>(ng))
    {
        for (std::size_t c = 0; c < found.size(); ++c)
            sums_.push_back({key(found.index(c), found.rates), found.ssr[c]});
    }
    // The sum of squares of the combination index, or NaN when it is not listed.
    double at(const std::vector<int> &index) const
    {
        for (int i : index)
            if (i < 0 || static_cast<std::uint64_t>(i) >= base_) return kNotListed;
        const std::uint64_t k = key(index.data(), index.size());
        const auto it = std::lower_bound(sums_.begin(), sums_.end(), k,
                                         [](const Entry &e, std::uint64_t v) { return e.key < v; });
        return it != sums_.end() && it->key == k ? it->ssr : kNotListed;
    }

private:
    static constexpr double kNotListed = std::numeric_limits<double>::quiet_NaN();
    struct Entry {
        std::uint64_t key;
        double ssr;
    };
    std::uint64_t key(const int *index, std::size_t count) const
    {
        std::uint64_t k = 0;
        for (std::size_t j = 0; j < count; ++j) k = k * base_ + static_cast<std::uint64_t>(index[j]);
        return k;
    }
    std::uint64_t base_;
    std::vector<Entry> sums_;
};

// The valley a combination leads down to, as rates: from it, steepest descent over the
// neighbouring combinations (any of the rates moved by one grid place, for the valleys of sums of
// exponentials run along the diagonals; one outside the bounds or without a finite sum does not
// count) until none is lower.
std::vector<double> valley_below(const std::vector<int> &from, const GridSums &sums, const std::vector<double> &grid)
{
    const std::size_t nr = from.size();
    int moves = 1;
    for (std::size_t j = 0; j < nr; ++j) moves *= 3;
    std::vector<int> here = from, next(nr), lowest;
    double here_ssr = sums.at(from);
    for (;;) {
        lowest.clear();
        double lowest_ssr = here_ssr;
        for (int m = 0; m < moves; ++m) {
            int code = m;
            for (std::size_t j = 0; j < nr; ++j, code /= 3) next[j] = here[j] + code % 3 - 1;
            const double ssr = sums.at(next);
            if (ssr < lowest_ssr) {  // false for a combination not listed
                lowest = next;
                lowest_ssr = ssr;
            }
        }
        if (lowest.empty()) break;
        here = lowest;
        here_ssr = lowest_ssr;
    }
    std::vector<double> rates;
    for (int i : here) rates.push_back(grid[i]);
    return rates;
}

}  // namespace

double grid_step(const std::vector<double> &grid)
{
    double step = 2.0;
    for (std::size_t i = 1; i < grid.size(); ++i)
        if (grid[i - 1] > 0.0) step = std::max(step, grid[i] / grid[i - 1]);
    return step;
}

std::vector<double> rate_grid(const ExpProblem &problem)
{
    const std::size_t n = problem.points();
    std::vector<double> xs(problem.x(), problem.x() + n);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    if (xs.size() < 2) return {};
    const double span = xs.back() - xs.front();
    const double first_spacing = xs[std::min<std::size_t>(2, xs.size() - 1)] - xs.front();
    if (!(span > 0.0) || !std::isfinite(span) || !(first_spacing > 0.0)) return {};
    const double slowest = 0.5 / span;
    const double fastest = std::max(4.0 / first_spacing, 10.0 * slowest);
    const double decades = std::log10(fastest / slowest);
    const int nr = static_cast<int>(problem.rates().size());
    // Dense enough for every fitted rate to find a place with room to spare.
    const double per_decade = std::max(kGridPerDecade, (nr + 3) / decades);
    const int count = std::clamp(static_cast<int>(std::lround(per_decade * decades)) + 1, 4,
                                 std::max(kMostGridRates, nr + 4));
    std::vector<double> grid;
    for (int i = 0; i < count; ++i)
        grid.push_back(slowest * std::pow(fastest / slowest, i / double(count - 1)));
    // Zero (an exponential that stands for a constant) and the bounds of the rates within the grid's
    // span, where an optimum may lie that no grid rate reaches.
    for (int b : problem.rates()) {
        const Bound &bound = problem.bound(b);
        if (bound.lo <= 0.0 && 0.0 <= bound.hi) grid.push_back(0.0);
        for (double v : {bound.lo, bound.hi})
            if (std::fabs(v) >= slowest && std::fabs(v) <= fastest) grid.push_back(v);
    }
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    return grid;
}

double slowest_grid_rate(const std::vector<double> &grid)
{
    for (double k : grid)
        if (k > 0.0) return k;
    return 1.0;
}

RateBox rate_search_box(const ExpProblem &problem, const std::vector<double> &grid)
{
    const double reach = grid.empty() ? 1e3 : 10.0 * grid.back();
    const double growing = kGrowingReach * slowest_grid_rate(grid);
    RateBox box;
    for (int b : problem.rates()) {
        const Bound &bound = problem.bound(b);
        double lo = std::max(bound.lo, -growing), hi = std::min(bound.hi, reach);
        if (!(lo < hi)) {
            // Bounds that lie wholly beyond the reach: search them, closed a thousandfold away.
            const double far =
                1e3 * std::max(std::fabs(std::isfinite(bound.lo) ? bound.lo : bound.hi), reach);
            lo = std::max(bound.lo, -far);
            hi = std::min(bound.hi, far);
        }
        box.lo.push_back(lo);
        box.hi.push_back(hi);
        box.scale.push_back(slowest_grid_rate(grid));
    }
    return box;
}

GridStarts best_grid_starts(const ExpProblem &problem, const std::vector<double> &p,
                            const std::vector<double> &grid, int count)
{
    const int nr = static_cast<int>(problem.rates().size());
    bool by_gram = true;
    for (int b : problem.rates()) by_gram = by_gram && !problem.bound(b - 1).held();
    std::vector<double> used = grid;
    const double most = by_gram ? kMostCombinations : kMostPassCombinations;
    while (used.size() > 4 && combinations(static_cast<int>(used.size()), nr) > most) used = thin_out(used);
    const Candidates found = by_gram ? search_by_gram(problem, p, used) : search_by_passes(problem, p, used);
    GridStarts result;
    const GridSums sums(found, static_cast<int>(used.size()));
    result.step = grid_step(used);
    result.slowest = slowest_grid_rate(used);
    std::vector<std::size_t> order(found.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&found](std::size_t a, std::size_t b) { return found.ssr[a] < found.ssr[b]; });

    std::vector<std::size_t> chosen;
    for (std::size_t c : order) {
        if (static_cast<int>(chosen.size()) >= count) break;
        bool apart = true;
        for (std::size_t other : chosen) {
            int farthest = 0;
            for (int j = 0; j < nr; ++j)
                farthest = std::max(farthest, std::abs(found.index(c)[j] - found.index(other)[j]));
            apart = apart && farthest >= 2;
        }
        if (apart) chosen.push_back(c);
    }
    for (std::size_t c : chosen) {
        result.valleys.push_back(valley_below(std::vector<int>(found.index(c), found.index(c) + nr), sums, used));
        std::vector<double> start = p;
        for (int j = 0; j < nr; ++j) start[problem.rates()[j]] = used[found.index(c)[j]];
        for (std::size_t a = 0; a < problem.linear().size(); ++a) start[problem.linear()[a]] = found.linear_of(c)[a];
        result.starts.push_back(std::move(start));
    }
    return result;
}

bool GridStarts::within_step(double a, double b) const
{
    const double lo = std::min(a, b), hi = std::max(a, b);
    return hi - lo <= slowest || (lo > 0.0 && hi <= lo * step);
}

bool GridStarts::leads_to(std::size_t s, const std::vector<double> &rates) const
{
    const std::vector<double> &valley = valleys[s];
    if (valley.size() != rates.size()) return false;
    for (std::size_t j = 0; j < rates.size(); ++j)
        if (!within_step(valley[j], rates[j])) return false;
    return true;
}

bool GridStarts::apart(const std::vector<double> &rates) const
{
    for (std::size_t j = 1; j < rates.size(); ++j)
        if (within_step(rates[j - 1], rates[j])) return false;
    return true;
}

}  // namespace tpmath
