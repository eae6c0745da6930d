// One inversion from a measurement to a distribution (or map): kernel columns on the grid,
// compression of each dimension, the choice of the weight, the solution and what is read from it,
// and with realisations the 95 % intervals of those numbers.
#ifndef RELAXDIST_INVERSION_H
#define RELAXDIST_INVERSION_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compression.h"
#include "distribution_numbers.h"
#include "intervals.h"
#include "kernels.h"
#include "measurement.h"
#include "weight_choice.h"

namespace relaxdist {

struct GridRange {
    double low = 0.0, high = 0.0;
    int bins = 100;
};

struct Settings {
    KernelSpec kernel;
    std::optional<GridRange> grid1, grid2;  // unset: 100 bins over the range the sampling resolves
    WeightRule rule = WeightRule::Gcv;
    double alpha = 0.0;                     // for WeightRule::Given
    std::optional<double> sigma;            // unset: estimated from the data
    bool offset = false;
    bool smooth = false;                    // penalise the second differences, not the amplitudes
    std::vector<double> cutoffs;
    int realisations = 0;                   // for the intervals; 0 for none
    unsigned long long seed = 1;            // of the realisations' noise
};

// The 95 % intervals of every number, in the shape of DistributionNumbers.
struct NumberIntervals {
    Interval total;
    std::vector<Interval> log_mean;
    std::vector<std::vector<Interval>> peak_position, peak_width;
    std::vector<Interval> peak_fraction;
    std::vector<Interval> cutoff_below, cutoff_above;
    Eigen::MatrixXd band_low, band_high;  // per bin of the distribution
};

struct Inversion {
    Settings settings;
    std::vector<double> grid1, grid2;  // grid2 empty for a distribution
    Eigen::MatrixXd distribution;      // grid1 x max(1, grid2)
    double alpha = 0.0;
    std::string note;                  // from the weight's choice
    double sigma = 0.0;
    bool sigma_estimated = false;
    double residual_rms = 0.0;
    double offset = 0.0;               // the constant term, with --offset (decays)
    double inversion_factor = 0.0;     // beta of t1ir, 2 for a perfect inversion
    Eigen::MatrixXd fit;               // at the measurement's points
    std::vector<WeightPoint> tried;
    std::vector<PeakRegion> peak_regions;
    DistributionNumbers numbers;
    std::optional<NumberIntervals> intervals;
    Eigen::Index rank = 0;             // of the compressed problem
};

// The compressed kernel columns of one measurement's sampling and grid, which a batch of decays
// sampled alike shares.
struct CompressedKernel {
    KernelSpec kernel;
    bool offset = false;
    std::vector<double> first, second, grid1, grid2;
    std::shared_ptr<const Eigen::MatrixXd> penalty;  // with the smoothness penalty; else null
    ColumnSet columns1, columns2;
    CompressedDimension dimension1, dimension2;
    // A t1ir map's inversion factor once estimated, the first dimension's columns then
    // 1 - beta exp(-x/T1); 0 while the columns carry M0 (inversion_columns in kernels.h)
    double inversion_factor = 0.0;
};

// The grids that settings give for the measurement's sampling.
std::pair<std::vector<double>, std::vector<double>> grids_for(const Measurement &m, const Settings &settings);

CompressedKernel compress_kernel(const Measurement &m, const Settings &settings);
// True when kernel was made for this measurement's sampling under these settings.
bool kernel_fits(const CompressedKernel &kernel, const Measurement &m, const Settings &settings);

// std::invalid_argument for settings the measurement cannot take (a grid that is not positive).
Inversion invert(const Measurement &m, const Settings &settings, const CompressedKernel &kernel);

}  // namespace relaxdist

#endif
