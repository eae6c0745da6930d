// The 95 % interval of a number from noise realisations.
//
// The realisations are noisy measurements of a known distribution (the realisations' truth, whose
// number is `centre`), each inverted as the data were: their errors, value - centre, stand for the
// estimate's error, bias and spread alike. The truth then lies within
//
//   [estimate - (q97.5 - centre), estimate - (q2.5 - centre)]
//
// q the realisations' quantiles: their spread reflected about the estimate, shifted by the bias
// they show. With centre = estimate this is the basic bootstrap interval, [2 estimate - q97.5,
// 2 estimate - q2.5]. Realisations that are not finite (a peak that vanished) are left out.
#ifndef RELAXDIST_INTERVALS_H
#define RELAXDIST_INTERVALS_H

#include <vector>

namespace relaxdist {

struct Interval {
    double low = 0.0, high = 0.0;
};

// The q-quantile (0 <= q <= 1) of sorted values, interpolated linearly between order statistics.
double quantile(const std::vector<double> &sorted, double q);

Interval interval_from_realisations(double estimate, double centre, std::vector<double> values);
// For positive numbers read on a log scale (positions, log-means): the same rule on log10 of all.
Interval log_interval_from_realisations(double estimate, double centre, std::vector<double> values);

}  // namespace relaxdist

#endif
