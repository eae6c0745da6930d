/* The magnet's Lorentzian line as offset groups, so that its offsets act during the pulses too.
 *
 * An isochromat at line offset d is turned by a hard pulse of length tp exactly by
 * R(d) = P(d tp/2) Rt(d) P(d tp/2), P being free precession at d. The phase graphs carry P through
 * the states' dephasing times for every d at once; Rt(d), smooth in d on the scale of the pulse's
 * field, is what a group shares: each group is a phase graph of its own, turned by Rt at its node.
 *
 * Groups of light tails keep every spin near its node, so that Rt's error over a group falls with
 * the square of the spacing (a residual Lorentzian in each group would put a share of the order of
 * its width over the pulse's field of spins at the wrong offset, however fine the groups). Here the
 * groups are Gaussians, whose characteristic function c exp(i w tau - s^2 tau^2 / 2) the signal's
 * sum evaluates as cheaply as the Lorentzian's: nodes w = +-a sinh(j h), spaced `centre_spacing`
 * at the line's centre and a fraction h of their offset in the tails, widths 0.6 times the local
 * spacing, weights the Lorentzian's density at the node, corrected for the Gaussian's smoothing
 * (L - s^2 L'' / 2), times the spacing. They reach to where the line's remaining tail holds 1e-4 of
 * it, and at least 30 times the pulses' field, beyond which spins are not turned.
 *
 * The centre group holds the rest: the Lorentzian less all the Gaussians, so that the line as a
 * whole stays the Lorentzian exactly (its T2*, every echo's shape), and it is turned by Rt(0). Its
 * spins lie within about the centre spacing of 0, plus what the Gaussians miss of the tails
 * (about 1 % of them).
 */
#ifndef SEQSIM_LINE_QUADRATURE_H
#define SEQSIM_LINE_QUADRATURE_H

#include <complex>
#include <cstddef>
#include <vector>

namespace seqsim {

struct LineGroup {
    double node_rad_s = 0.0;   // offset at which the group's spins are turned
    double weight = 0.0;       // its share of the line
    double width_rad_s = 0.0;  // standard deviation of its Gaussian
};

// The most Gaussian groups a line is split into: spacings that would ask for more are refused.
inline constexpr std::size_t kMaxLineGroups = 20'000;

struct LineQuadrature {
    double half_width_rad_s = 0.0;  // the Lorentzian's half width at half height
    bool too_many = false;          // the spacing asks for more than kMaxLineGroups groups
    // The Gaussian groups, in pairs of nodes +-w, by growing offset (and width).
    std::vector<LineGroup> groups;
};

// The groups of a Lorentzian of full width `line_width_hz` for pulses whose field (nutation rate)
// is up to `b1_rad_s`, spaced `centre_spacing_hz` at the line's centre.
LineQuadrature line_quadrature(double line_width_hz, double centre_spacing_hz, double b1_rad_s);

// The characteristic function of a group, the sum over its spins of exp(i d tau), at dephasing
// time tau: group `index` of the quadrature, or the centre group for index -1.
std::complex<double> group_function(const LineQuadrature &q, int index, double tau_s);

// The sum of the functions of all Gaussian groups (real: they come in pairs +-w), which the centre
// group's function is the Lorentzian's less.
double gaussian_groups_function(const LineQuadrature &q, double tau_s);

// A Gaussian group's function falls below exp(-40) of its weight beyond this dephasing time.
double group_reach_s(const LineGroup &g);

}  // namespace seqsim

#endif
