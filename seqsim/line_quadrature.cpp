// The Lorentzian line as offset groups (line_quadrature.h).
#include "seqsim/line_quadrature.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace seqsim {
namespace {

// A group's function is left out below exp(-40) of its weight, as the Lorentzian's is.
constexpr double kNegligibleExponent = 40.0;
// Spacing of the nodes in the tails, as a fraction of their offset.
constexpr double kTailSpacing = 0.25;
// The Gaussians' width over the local spacing: wide enough that their sum does not ripple (by
// exp(-2 pi^2 0.6^2), 8e-4, a ripple that averages out over any smooth function of the offset),
// narrow enough to keep each group's spins near its node.
constexpr double kWidthOverSpacing = 0.6;
// The groups reach where the line's tail beyond them holds this share of it ...
constexpr double kTailShareLeft = 1e-4;
// ... and at least this many times the pulses' field.
constexpr double kReachOverField = 30.0;

}  // namespace

LineQuadrature line_quadrature(double line_width_hz, double centre_spacing_hz, double b1_rad_s)
{
    LineQuadrature q;
    const double gamma = std::numbers::pi * line_width_hz;
    q.half_width_rad_s = gamma;
    if (gamma <= 0.0 || centre_spacing_hz <= 0.0) return q;
    const double h0 = 2.0 * std::numbers::pi * centre_spacing_hz;
    // The tail beyond `reach` holds (2/pi) gamma / reach of the line.
    const double reach = std::max(2.0 / std::numbers::pi * gamma / kTailShareLeft, kReachOverField * b1_rad_s);
    // Where the pulses turn spins (within their field), the error that a spacing s leaves grows
    // as the line's density times s^2: spacing as L^(-1/3) spends the groups where they count;
    // beyond the field, the spins' turn changes only on the scale of their offset.
    auto spacing = [&](double d) {
        const double x = std::fabs(d);
        const double within = std::min(h0 * std::cbrt(1.0 + x * x / (gamma * gamma)), kTailSpacing * x);
        return std::max({h0, within, kTailSpacing * (x - b1_rad_s)});
    };
    auto density = [&](double d) { return gamma / std::numbers::pi / (d * d + gamma * gamma); };
    auto curvature = [&](double d) {
        const double r = d * d + gamma * gamma;
        return gamma / std::numbers::pi * (6.0 * d * d - 2.0 * gamma * gamma) / (r * r * r);
    };
    double w = 0.0;
    while (w < reach) {
        if (q.groups.size() >= kMaxLineGroups) {
            q.too_many = true;
            q.groups.clear();
            return q;
        }
        const double next = w + spacing(w + 0.5 * spacing(w));
        const double after = next + spacing(next + 0.5 * spacing(next));
        // The cell of node `next` reaches halfway to each neighbour.
        const double cell = 0.5 * (after - w);
        const double s = kWidthOverSpacing * cell;
        const double weight = (density(next) - 0.5 * s * s * curvature(next)) * cell;
        if (weight > 0.0) {
            q.groups.push_back({next, weight, s});
            q.groups.push_back({-next, weight, s});
        }
        w = next;
    }
    return q;
}

std::complex<double> group_function(const LineQuadrature &q, int index, double tau_s)
{
    if (index >= 0) {
        const LineGroup &g = q.groups[static_cast<std::size_t>(index)];
        const double x = g.width_rad_s * tau_s;
        if (0.5 * x * x > kNegligibleExponent) return {};
        return std::polar(g.weight * std::exp(-0.5 * x * x), g.node_rad_s * tau_s);
    }
    // The centre: the Lorentzian less the Gaussians.
    return {std::exp(-q.half_width_rad_s * std::fabs(tau_s)) - gaussian_groups_function(q, tau_s), 0.0};
}

double gaussian_groups_function(const LineQuadrature &q, double tau_s)
{
    // Pairs +-w add to real cosines. They come by growing width: the first out of reach ends the
    // sum.
    double total = 0.0;
    for (std::size_t i = 0; i + 1 < q.groups.size(); i += 2) {
        const LineGroup &g = q.groups[i];
        const double x = g.width_rad_s * tau_s;
        if (0.5 * x * x > kNegligibleExponent) break;
        total += 2.0 * g.weight * std::exp(-0.5 * x * x) * std::cos(g.node_rad_s * tau_s);
    }
    return total;
}

double group_reach_s(const LineGroup &g)
{
    return std::sqrt(2.0 * kNegligibleExponent) / g.width_rad_s;
}

}  // namespace seqsim
