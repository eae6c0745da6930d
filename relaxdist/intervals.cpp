// Intervals from realisations.
#include "intervals.h"

#include <algorithm>
#include <cmath>

namespace relaxdist {

double quantile(const std::vector<double> &sorted, double q)
{
    // The fractional rank between order statistics: with 5 values and q = 0.975, at = 3.9, so the
    // result is 0.1 sorted[3] + 0.9 sorted[4].
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto i = static_cast<std::size_t>(at);
    const double frac = at - static_cast<double>(i);
    // At q = 1 the rank is the last index, which has no successor, so that value is returned as it
    // is.
    return i + 1 < sorted.size() ? sorted[i] * (1 - frac) + sorted[i + 1] * frac : sorted[i];
}

Interval interval_from_realisations(double estimate, double centre, std::vector<double> values)
{
    // Non-finite values are dropped before sorting; if none are left, both ends are NaN.
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    if (values.empty() || !std::isfinite(estimate) || !std::isfinite(centre)) return {std::nan(""), std::nan("")};
    std::sort(values.begin(), values.end());
    return {estimate - (quantile(values, 0.975) - centre), estimate - (quantile(values, 0.025) - centre)};
}

Interval log_interval_from_realisations(double estimate, double centre, std::vector<double> values)
{
    // A zero or negative value becomes -inf or NaN here and is then dropped by the finite filter.
    for (double &v : values) v = std::log10(v);
    const Interval i = interval_from_realisations(std::log10(estimate), std::log10(centre), std::move(values));
    return {std::pow(10.0, i.low), std::pow(10.0, i.high)};
}

}  // namespace relaxdist
