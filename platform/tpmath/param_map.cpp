// Changes of variable between bounded parameters and the free variables of the optimisers.
#include "param_map.h"

#include <algorithm>
#include <cmath>

namespace tpmath {
namespace {

// Distance inside a bound at which a start value on or beyond the bound is put.
double inside_margin(double lo, double hi)
{
    // Example: bounds [0, 10] give 1e-5; only lo = 5 gives 1e-6 * 5 = 5e-6; no finite bound gives
    // 1e-6.
    if (std::isfinite(lo) && std::isfinite(hi)) return 1e-6 * (hi - lo);
    const double bound = std::isfinite(lo) ? lo : (std::isfinite(hi) ? hi : 0.0);
    return 1e-6 * std::max(1.0, std::fabs(bound));
}

// sigma(u) * sigma(-u) of the logistic function sigma, without overflow.
double logistic_slope(double u)
{
    // exp(-|u|) stays at most 1, so nothing overflows, and the product is even in u; u = 0 gives
    // 1/4.
    const double e = std::exp(-std::fabs(u));
    return e / ((1.0 + e) * (1.0 + e));
}

double logistic(double u)
{
    return 1.0 / (1.0 + std::exp(-u));
}

}  // namespace

void move_inside(std::vector<double> &p, const std::vector<double> &lo, const std::vector<double> &hi)
{
    for (std::size_t j = 0; j < p.size(); ++j) {
        const double l = lo[j], h = hi[j];
        const double m = inside_margin(l, h);
        double v = p[j];
        // A value that is not finite goes to the midpoint of two finite bounds, one unit inside a
        // single bound, or 0 when free.
        if (!std::isfinite(v)) {
            if (std::isfinite(l) && std::isfinite(h))
                v = l + (h - l) / 2;
            else if (std::isfinite(l))
                v = l + 1.0;
            else if (std::isfinite(h))
                v = h - 1.0;
            else
                v = 0.0;
        }
        // Infinite bounds never trigger these tests. Example: bounds [0, 10] with v = 0 give 1e-5.
        if (v <= l) v = l + m;
        if (v >= h) v = h - m;
        p[j] = v;
    }
}

std::vector<double> typical_sizes(const std::vector<double> &p)
{
    // Example: p = {2, 0, -5} has largest 5 and floor 0.005, giving sizes {2, 0.005, 5}; all zeros
    // give sizes of 1.
    double largest = 0.0;
    for (double v : p) largest = std::max(largest, std::fabs(v));
    const double floor = largest > 0.0 ? 1e-3 * largest : 1.0;
    std::vector<double> s(p.size());
    for (std::size_t j = 0; j < p.size(); ++j) s[j] = std::max(std::fabs(p[j]), floor);
    return s;
}

LocalMap::LocalMap(const std::vector<double> &lo, const std::vector<double> &hi,
                   const std::vector<double> &p0)
    : lo_(lo), hi_(hi), u0_(p0.size()), d_(p0.size())
{
    // Example: bounds [0, 10] and p0 = 5 give u0 = 0 and slope 10/4 = 2.5, so size / slope = 2,
    // capped at 1.
    const std::vector<double> size = typical_sizes(p0);
    for (std::size_t j = 0; j < p0.size(); ++j) {
        u0_[j] = unstretch(j, p0[j]);
        const double slope = stretch_slope(j, u0_[j]);
        // One unit of w moves p by about its size, but never by more than a factor e towards a bound.
        d_[j] = slope > 0.0 ? std::min(size[j] / slope, 1.0) : 1.0;
    }
}

double LocalMap::stretch(std::size_t j, double u) const
{
    const double l = lo_[j], h = hi_[j];
    double p;
    // tanh(u/2) = 2 * logistic(u) - 1, so the three branches trace one curve and meet at u = -1
    // and u = 1.
    if (std::isfinite(l) && std::isfinite(h)) {
        // Three forms of one curve, each free of cancellation where it is used.
        if (u < -1.0)
            p = l + (h - l) * logistic(u);
        else if (u > 1.0)
            p = h - (h - l) * logistic(-u);
        else
            p = (l + (h - l) / 2) + (h - l) / 2 * std::tanh(u / 2);
    } else if (std::isfinite(l)) {
        // exp(u) > 0 keeps p above l; it reaches l only when exp underflows.
        p = l + std::exp(u);
    } else if (std::isfinite(h)) {
        p = h - std::exp(-u);
    } else {
        p = u;
    }
    // The clamp only catches rounding; with both bounds infinite it leaves p unchanged.
    return std::clamp(p, l, h);
}

double LocalMap::stretch_slope(std::size_t j, double u) const
{
    const double l = lo_[j], h = hi_[j];
    // Derivative of l + (h - l) * logistic(u), which is (h - l) * logistic(u) * logistic(-u).
    if (std::isfinite(l) && std::isfinite(h)) return (h - l) * logistic_slope(u);
    if (std::isfinite(l)) return std::exp(u);
    if (std::isfinite(h)) return std::exp(-u);
    return 1.0;
}

double LocalMap::unstretch(std::size_t j, double p) const
{
    const double l = lo_[j], h = hi_[j];
    if (std::isfinite(l) && std::isfinite(h)) {
        const double half = (h - l) / 2;
        const double t = (p - (l + half)) / half;
        // 2 * atanh(t) equals log((p - l) / (h - p)); the atanh form is taken near the middle and
        // the difference of logarithms farther out.
        if (std::fabs(t) < 0.46) return 2.0 * std::atanh(t);
        return std::log(p - l) - std::log(h - p);
    }
    if (std::isfinite(l)) return std::log(p - l);
    if (std::isfinite(h)) return -std::log(h - p);
    return p;
}

double LocalMap::to_p(std::size_t j, double w) const
{
    // With w = 0 this gives stretch(unstretch(p0)), the starting value.
    return stretch(j, u0_[j] + d_[j] * w);
}

double LocalMap::dp_dw(std::size_t j, double w) const
{
    // Chain rule: dL/du at u = u0 + d*w, times du/dw = d.
    return stretch_slope(j, u0_[j] + d_[j] * w) * d_[j];
}

double LocalMap::to_w(std::size_t j, double p) const
{
    // Inverse of to_p(j, w); d_ is positive by construction, because sizes are at least their
    // positive floor and the slope is tested for being positive.
    return (unstretch(j, p) - u0_[j]) / d_[j];
}

void LocalMap::to_p(const double *w, double *p) const
{
    for (std::size_t j = 0; j < size(); ++j) p[j] = to_p(j, w[j]);
}

GlobalBox::GlobalBox(const std::vector<double> &lo, const std::vector<double> &hi,
                     const std::vector<double> &scale)
    : s_(scale), vlo_(lo.size()), vhi_(lo.size()), plo_(lo), phi_(hi)
{
    for (std::size_t j = 0; j < lo.size(); ++j) {
        // Example: s = 1 and bounds [0, 1000] give v in [0, asinh(1000)], about [0, 7.6].
        vlo_[j] = std::asinh(plo_[j] / s_[j]);
        vhi_[j] = std::asinh(phi_[j] / s_[j]);
    }
}

double GlobalBox::to_p(std::size_t j, double v) const
{
    // The clamp keeps p within the bounds when sinh(asinh(x)) rounds past them.
    return std::clamp(s_[j] * std::sinh(v), plo_[j], phi_[j]);
}

double GlobalBox::to_v(std::size_t j, double p) const
{
    // The clamp keeps the start given to ISRES inside the box that it searches.
    return std::clamp(std::asinh(p / s_[j]), vlo_[j], vhi_[j]);
}

void GlobalBox::to_p(const double *v, double *p) const
{
    for (std::size_t j = 0; j < size(); ++j) p[j] = to_p(j, v[j]);
}

}  // namespace tpmath
