/* Log-normal distributions of a component's T2, T1 and diffusion coefficient, as quadrature
 * nodes.
 *
 * A spread s (the standard deviation of log10 of the value, in decades) about a median m gives the
 * value m 10^(s z) with z a standard normal variable. An echo train is then the integral of
 * exp(-t / T) (or 1 - 2 exp(-t / T1), or exp(-b D)) over z, a smooth function of z against the
 * Gaussian weight; a quadrature in z turns it into a weighted sum of discrete values, each a
 * phase graph of its own. Narrow spreads (up to 0.15 decades) take Gauss-Hermite nodes, which
 * need the fewest (4 + 55 x spread); broader ones the trapezoid rule on z in [-6.5, 6.5]
 * (12 + 60 x spread), whose error falls exponentially with the number of nodes where
 * Gauss-Hermite's falls slowly (the integrand is doubly exponential in z). The node counts keep
 * the sum within 1e-10 of the integral, in units of the component's M0, at every time and b-value
 * (measured against the integral taken on 20,000 intervals): 1e-6 of the signal while it is above
 * 1e-4 of M0.
 *
 * Spreads of several quantities are independent: the nodes are their product.
 */
#ifndef SEQSIM_DISTRIBUTION_H
#define SEQSIM_DISTRIBUTION_H

#include "seqsim/sample.h"

#include <cstddef>
#include <vector>

namespace seqsim {

// The broadest spread a sample file gives, in decades (132 nodes).
inline constexpr double kMaxSpreadDecades = 2.0;
// The most phase graphs (components times the nodes of their distributions) of a sample.
inline constexpr std::size_t kMaxPhaseGraphs = 10'000;

struct QuadratureNode {
    double z = 0.0;       // standard normal variable: the value is median x 10^(spread z)
    double weight = 0.0;  // the weights sum to 1
};

// The nodes of a log-normal spread of `spread_decades` (one node of weight 1 at z = 0 for 0).
std::vector<QuadratureNode> log_normal_nodes(double spread_decades);

// How many nodes a component's distributions take together (1 without spreads).
std::size_t node_count(const Component &component);

// The component as discrete components, one per node: m0 times the node's weight; t2_s, t1_s and
// diffusion_m2_per_s at the node's values; no spreads. A component without spreads is returned as
// it is. Nodes whose weight is below 1e-15 are left out (their share is below what the signal's
// rounding keeps).
std::vector<Component> component_nodes(const Component &component);

}  // namespace seqsim

#endif
