// Log-normal distributions as quadrature nodes (distribution.h).
#include "distribution.h"

#include <cmath>
#include <numbers>

namespace seqsim {
namespace {

// Up to this spread Gauss-Hermite nodes are fewer; beyond it the trapezoid rule's.
constexpr double kGaussHermiteUpToDecades = 0.15;
// The trapezoid rule's range of z: the Gaussian's mass beyond it is below 1e-10.
constexpr double kTrapezoidHalfRange = 6.5;
constexpr double kNegligibleWeight = 1e-15;

// Gauss-Hermite nodes and weights for the weight exp(-x^2) (Newton's iteration on the
// orthonormal Hermite recurrence, started from the usual estimates of the largest roots).
void gauss_hermite(int n, std::vector<double> &x, std::vector<double> &w)
{
    x.assign(static_cast<std::size_t>(n), 0.0);
    w.assign(static_cast<std::size_t>(n), 0.0);
    // p_0 of the orthonormal recurrence for the weight exp(-x^2).
    const double pi_to_minus_quarter = std::pow(std::numbers::pi, -0.25);
    double z = 0.0;
    // Only the (n + 1) / 2 non-negative roots are found, largest first, and each is mirrored to -z
    // at the other end. For odd n the last of them is the middle root near 0, written to one slot
    // twice.
    for (int i = 0; i < (n + 1) / 2; ++i) {
        // The first four guesses are fixed estimates; each later one extrapolates from the two
        // roots found before it.
        if (i == 0)
            z = std::sqrt(2.0 * n + 1.0) - 1.85575 * std::pow(2.0 * n + 1.0, -0.16667);
        else if (i == 1)
            z -= 1.14 * std::pow(static_cast<double>(n), 0.426) / z;
        else if (i == 2)
            z = 1.86 * z - 0.86 * x[0];
        else if (i == 3)
            z = 1.91 * z - 0.91 * x[1];
        else
            z = 2.0 * z - x[static_cast<std::size_t>(i - 2)];
        double derivative = 1.0;
        for (int iteration = 0; iteration < 100; ++iteration) {
            double p1 = pi_to_minus_quarter, p2 = 0.0;
            // After n steps, p1 is p_n at z and p2 is p_(n-1); sqrt(2n) times p2 is the derivative
            // of p_n.
            for (int j = 0; j < n; ++j) {
                const double p3 = p2;
                p2 = p1;
                p1 = z * std::sqrt(2.0 / (j + 1)) * p2 - std::sqrt(static_cast<double>(j) / (j + 1)) * p3;
            }
            derivative = std::sqrt(2.0 * n) * p2;
            const double previous = z;
            z = previous - p1 / derivative;
            // Newton stops at a relative change of 1e-15 or after 100 steps.
            if (std::fabs(z - previous) <= 1e-15 * std::fabs(z)) break;
        }
        const auto lo = static_cast<std::size_t>(i), hi = static_cast<std::size_t>(n - 1 - i);
        x[lo] = z;
        x[hi] = -z;
        // The weight is 2 / p_n'(z)^2. The weights for exp(-x^2) sum to sqrt(pi), which the caller
        // divides out.
        w[lo] = w[hi] = 2.0 / (derivative * derivative);
    }
}

}  // namespace

std::vector<QuadratureNode> log_normal_nodes(double spread_decades)
{
    std::vector<QuadratureNode> nodes;
    // Zero, negative and NaN spreads give the single node of weight 1; the negated test is what
    // catches NaN.
    if (!(spread_decades > 0.0)) return {{0.0, 1.0}};
    if (spread_decades <= kGaussHermiteUpToDecades) {
        // Spread 0.1 gives ceil(4 + 5.5) = 10 nodes.
        const int n = static_cast<int>(std::ceil(4.0 + 55.0 * spread_decades));
        std::vector<double> x, w;
        gauss_hermite(n, x, w);
        for (std::size_t i = 0; i < x.size(); ++i)
            nodes.push_back({std::numbers::sqrt2 * x[i], w[i] / std::sqrt(std::numbers::pi)});
    } else {
        // Spread 2 takes ceil(12 + 120) = 132 nodes, spaced 13 / 131 apart from -6.5 to 6.5.
        const int n = static_cast<int>(std::ceil(12.0 + 60.0 * spread_decades));
        const double h = 2.0 * kTrapezoidHalfRange / (n - 1);
        for (int i = 0; i < n; ++i) {
            const double z = -kTrapezoidHalfRange + i * h;
            nodes.push_back({z, std::exp(-0.5 * z * z)});
        }
    }
    // Both branches are renormalised here, so the weights sum to 1 up to rounding, whatever the
    // rule's own scale.
    double total = 0.0;
    for (const QuadratureNode &node : nodes) total += node.weight;
    for (QuadratureNode &node : nodes) node.weight /= total;
    return nodes;
}

std::size_t node_count(const Component &c)
{
    // Counts every node, including those that component_nodes drops for a weight below 1e-15, so
    // the count can exceed that function's size but is never below it.
    return log_normal_nodes(c.t2_spread_decades).size() * log_normal_nodes(c.t1_spread_decades).size() *
           log_normal_nodes(c.d_spread_decades).size();
}

std::vector<Component> component_nodes(const Component &c)
{
    // Only exact zeros take this path. Any other spread, negative ones included, goes through the
    // nodes.
    if (c.t2_spread_decades == 0.0 && c.t1_spread_decades == 0.0 && c.d_spread_decades == 0.0) return {c};
    std::vector<Component> nodes;
    const auto t2 = log_normal_nodes(c.t2_spread_decades);
    const auto t1 = log_normal_nodes(c.t1_spread_decades);
    const auto d = log_normal_nodes(c.d_spread_decades);
    for (const QuadratureNode &a : t2)
        for (const QuadratureNode &b : t1)
            for (const QuadratureNode &e : d) {
                const double weight = a.weight * b.weight * e.weight;
                // A dropped node takes its share of m0 with it; the kept weights are not
                // renormalised.
                if (weight < kNegligibleWeight) continue;
                Component node = c;
                node.m0 = c.m0 * weight;
                // For example, a T2 spread of 0.5 at z = 2 gives t2_s times 10.
                node.t2_s = c.t2_s * std::pow(10.0, c.t2_spread_decades * a.z);
                node.t1_s = c.t1_s * std::pow(10.0, c.t1_spread_decades * b.z);
                node.diffusion_m2_per_s = c.diffusion_m2_per_s * std::pow(10.0, c.d_spread_decades * e.z);
                node.t2_spread_decades = node.t1_spread_decades = node.d_spread_decades = 0.0;
                nodes.push_back(std::move(node));
            }
    return nodes;
}

}  // namespace seqsim
