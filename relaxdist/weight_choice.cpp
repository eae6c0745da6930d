// The automatic choices of the regularisation weight.
#include "weight_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "smooth_solver.h"

namespace relaxdist {
namespace {

// The identity penalty by the dual Newton method, any other by the active-set method.
Solution solve(const CompressedProblem &p, double alpha, const Solution *warm = nullptr)
{
    return p.penalty ? solve_penalised(p, alpha, warm) : solve_regularised(p, alpha, warm);
}

double gcv_of(const CompressedProblem &p, const Solution &s)
{
    const double free = p.points - s.dof;
    return free > 0.0 ? p.points * s.residual_ss / (free * free) : std::numeric_limits<double>::infinity();
}

WeightPoint point_of(const CompressedProblem &p, const Solution &s)
{
    return {s.alpha, s.residual_ss, s.solution_ss, gcv_of(p, s)};
}

// Golden-section search of GCV over log10 alpha in [low, high], from the solution at mid, to a
// bracket of 0.05 decades: GCV is flat at its minimum, and the value there, not the weight, is
// what the one-standard-error rule takes from it.
Solution refine_gcv(const CompressedProblem &p, double low, double high, Solution best)
{
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = low, b = high;
    double x1 = b - ratio * (b - a), x2 = a + ratio * (b - a);
    Solution s1 = solve(p, std::pow(10.0, x1), &best);
    Solution s2 = solve(p, std::pow(10.0, x2), &best);
    double g1 = gcv_of(p, s1), g2 = gcv_of(p, s2);
    double best_gcv = gcv_of(p, best);
    for (int i = 0; i < 12 && b - a > 0.05; ++i) {
        if (g1 < g2) {
            b = x2;
            x2 = x1;
            s2 = std::move(s1);
            g2 = g1;
            x1 = b - ratio * (b - a);
            s1 = solve(p, std::pow(10.0, x1), &s2);
            g1 = gcv_of(p, s1);
        } else {
            a = x1;
            x1 = x2;
            s1 = std::move(s2);
            g1 = g2;
            x2 = a + ratio * (b - a);
            s2 = solve(p, std::pow(10.0, x2), &s1);
            g2 = gcv_of(p, s2);
        }
    }
    if (g1 < best_gcv && g1 <= g2) return s1;
    if (g2 < best_gcv) return s2;
    return best;
}

// The corner of the L-curve (log residual norm, log solution norm): its sharpest turn, by finite
// differences along log alpha. Along decreasing alpha the curve runs left (the residual falls)
// and turns up (the norm rises): clockwise. Non-negativity bounds the solution's norm, so at small
// weights the curve stops where the unregularised NNLS solution lies, and there the points crowd
// together; a turn between points closer than a hundredth of the largest step is not counted,
// since any kink of the active set makes a large curvature there.
std::size_t lcurve_corner(const std::vector<WeightPoint> &tried)
{
    const std::size_t n = tried.size();
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = 0.5 * std::log10(std::max(tried[i].residual_ss, 1e-300));
        y[i] = 0.5 * std::log10(std::max(tried[i].solution_ss, 1e-300));
    }
    std::vector<double> speed(n, 0.0);
    double fastest = 0.0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        speed[i] = std::hypot((x[i + 1] - x[i - 1]) / 2, (y[i + 1] - y[i - 1]) / 2);
        fastest = std::max(fastest, speed[i]);
    }
    std::size_t best = n / 2;
    double sharpest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (speed[i] <= 0.01 * fastest) continue;
        const double dx = (x[i + 1] - x[i - 1]) / 2, dy = (y[i + 1] - y[i - 1]) / 2;
        const double ddx = x[i + 1] - 2 * x[i] + x[i - 1], ddy = y[i + 1] - 2 * y[i] + y[i - 1];
        const double curvature = (dy * ddx - dx * ddy) / std::pow(speed[i], 3.0);
        if (curvature > sharpest) {
            sharpest = curvature;
            best = i;
        }
    }
    return best;
}

}  // namespace

std::string weight_rule_name(WeightRule rule)
{
    switch (rule) {
    case WeightRule::Gcv: return "gcv";
    case WeightRule::LCurve: return "lcurve";
    case WeightRule::Discrepancy: return "discrepancy";
    case WeightRule::Given: return "given";
    }
    return "";
}

WeightChoice choose_weight(const CompressedProblem &p, WeightRule rule, double given, double sigma)
{
    WeightChoice choice;
    if (rule == WeightRule::Given) {
        // Reached through larger weights a decade apart, each solution starting from the last:
        // from a cold start at a small weight, Newton's method on a map's dual (hundreds of
        // unknowns, thousands of bins) stalls short of the solution.
        Solution warm;
        bool started = false;
        for (double alpha = p.largest_singular_value * p.largest_singular_value; alpha > 10.0 * given; alpha /= 10.0) {
            warm = solve(p, alpha, started ? &warm : nullptr);
            started = true;
        }
        choice.solution = solve(p, given, started ? &warm : nullptr);
        choice.tried.push_back(point_of(p, choice.solution));
        return choice;
    }
    const double top = std::log10(p.largest_singular_value) * 2.0;
    std::vector<Solution> solutions;
    solutions.reserve(kCandidates);
    for (int k = 0; k < kCandidates; ++k) {
        const double exponent = top - kDecades * k / (kCandidates - 1);
        solutions.push_back(solve(p, std::pow(10.0, exponent), k > 0 ? &solutions.back() : nullptr));
        choice.tried.push_back(point_of(p, solutions.back()));
    }
    const double step = kDecades / (kCandidates - 1);
    std::size_t best = 0;
    switch (rule) {
    case WeightRule::Gcv: {
        for (std::size_t k = 1; k < solutions.size(); ++k)
            if (choice.tried[k].gcv < choice.tried[best].gcv) best = k;
        const double at = std::log10(solutions[best].alpha);
        if (best == 0) choice.note = "the GCV minimum lies at the largest weight tried";
        Solution minimum = refine_gcv(p, at - step, at + step, solutions[best]);
        // The one-standard-error rule: the largest weight whose GCV lies within the criterion's
        // noise of the minimum. Past the minimum GCV is all but flat, and the active-set trace
        // undercounts what a spiky small-weight solution fits, so that a minimum at a far smaller
        // weight is often noise; n RSS varies between two weights by sigma^2 sqrt(2 dof) for the
        // dof that one fits and the other does not, at most the compressed rank.
        const double limit = gcv_of(p, minimum) * (1.0 + std::sqrt(2.0 * static_cast<double>(p.data.size())) / p.points);
        std::size_t largest = best;
        while (largest > 0 && choice.tried[largest - 1].gcv <= limit) --largest;
        if (largest + 1 == solutions.size()) choice.note = "the weight chosen is the smallest tried";
        if (largest == best || solutions[largest].alpha <= minimum.alpha) {
            choice.solution = std::move(minimum);
            return choice;
        }
        // Bisect log alpha between the largest candidate within the limit and the next one up, to
        // a 64th of the candidates' step (0.006 decades).
        Solution within = solutions[largest];
        if (largest > 0) {
            double low = std::log10(within.alpha), high = std::log10(solutions[largest - 1].alpha);
            for (int i = 0; i < 6; ++i) {
                const double mid = 0.5 * (low + high);
                Solution s = solve(p, std::pow(10.0, mid), &within);
                if (gcv_of(p, s) <= limit) {
                    low = mid;
                    within = std::move(s);
                } else {
                    high = mid;
                }
            }
        }
        choice.solution = std::move(within);
        return choice;
    }
    case WeightRule::LCurve:
        best = lcurve_corner(choice.tried);
        choice.solution = solutions[best];
        return choice;
    case WeightRule::Discrepancy: {
        const double target = p.points * sigma * sigma;
        // The residual grows with alpha: the largest alpha whose residual is within the target.
        std::size_t within = solutions.size();
        for (std::size_t k = 0; k < solutions.size(); ++k)
            if (solutions[k].residual_ss <= target) {
                within = k;
                break;
            }
        if (within == 0) {
            choice.note = "even the largest weight fits within the noise";
            choice.solution = solutions[0];
            return choice;
        }
        if (within == solutions.size()) {
            choice.note = "no weight fits the data as closely as the noise deviation says";
            choice.solution = solutions.back();
            return choice;
        }
        double high = std::log10(solutions[within - 1].alpha), low = std::log10(solutions[within].alpha);
        Solution at_low = solutions[within];
        for (int i = 0; i < 40 && high - low > 1e-6; ++i) {
            const double mid = 0.5 * (low + high);
            Solution s = solve(p, std::pow(10.0, mid), &at_low);
            if (s.residual_ss <= target) {
                low = mid;
                at_low = std::move(s);
            } else {
                high = mid;
            }
        }
        choice.solution = std::move(at_low);
        return choice;
    }
    case WeightRule::Given: break;
    }
    return choice;
}

}  // namespace relaxdist
