// The numbers read from a distribution on a logarithmic grid: the total amplitude, the log-mean,
// the peaks and the fractions on either side of cut-offs. For a map the same numbers are taken
// over its two dimensions; its cut-offs apply to the second dimension (T2).
//
// A peak is a run of bins with amplitude above a millionth of the largest, split where the
// valley between two maxima falls below half the smaller of them; peaks holding less than
// kSmallestPeak of the total are not listed. Its position is the amplitude-weighted geometric
// mean of the grid within it, its width the amplitude-weighted standard deviation of log10 of
// the grid within it (decades). The bins between two peaks of a distribution go to the nearer
// one, so that the peaks' fractions add up to one. On a map a peak is a 4-connected region above that floor.
// A cut-off at T splits the bin that holds T in proportion to log T within the bin.
#ifndef RELAXDIST_DISTRIBUTION_NUMBERS_H
#define RELAXDIST_DISTRIBUTION_NUMBERS_H

#include <cstddef>
#include <vector>

#include <Eigen/Dense>

namespace relaxdist {

constexpr double kSmallestPeak = 1e-3;

// The bins of one peak: a mask over the distribution (N1 x N2).
using PeakRegion = std::vector<std::size_t>;  // indices i + N1 j

struct Peak {
    std::vector<double> position;  // per dimension
    std::vector<double> width;     // per dimension, decades
    double fraction = 0.0;
};

struct Cutoff {
    double at = 0.0;
    double below = 0.0;
    double above = 0.0;
};

struct DistributionNumbers {
    double total = 0.0;
    std::vector<double> log_mean;  // per dimension
    std::vector<Peak> peaks;
    std::vector<Cutoff> cutoffs;
};

// The peaks' regions of amplitudes (N1 x N2; N2 = 1 for a distribution), ordered by their first
// bin.
std::vector<PeakRegion> find_peaks(const Eigen::MatrixXd &amplitudes);

// The numbers of amplitudes on grid1 (rows) and grid2 (columns; empty for a distribution), with
// the peaks taken over the given regions (those of the fit, for its realisations too).
DistributionNumbers numbers_of(const Eigen::MatrixXd &amplitudes, const std::vector<double> &grid1,
                               const std::vector<double> &grid2, const std::vector<PeakRegion> &regions,
                               const std::vector<double> &cutoffs);

// The fraction of a distribution on grid below t (the bin holding t split by log t).
double fraction_below(const std::vector<double> &grid, const Eigen::VectorXd &amplitudes, double t);

}  // namespace relaxdist

#endif
