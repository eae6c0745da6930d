// Peaks, means and cut-off fractions of a distribution or a map.
#include "distribution_numbers.h"

#include <algorithm>
#include <cmath>

namespace relaxdist {
namespace {

// Splits a run [first, last] of a distribution at its deep valleys: between two maxima, at the
// lowest bin, when that is below half the smaller of the two (the earlier one being the highest
// since the last split).
void split_run(const Eigen::VectorXd &f, std::size_t first, std::size_t last, std::vector<PeakRegion> &out)
{
    // A maximum is a bin above the one before it and not below the one after, so a flat top counts
    // once, at its first bin: [1,3,3,1] has one maximum, at bin 1. Every run has at least one
    // maximum, the first bin of its highest value.
    auto at = [&](std::size_t i) { return f(static_cast<Eigen::Index>(i)); };
    std::vector<std::size_t> maxima;
    for (std::size_t i = first; i <= last; ++i)
        if ((i == first || at(i) > at(i - 1)) && (i == last || at(i) >= at(i + 1))) maxima.push_back(i);
    std::size_t start = first;
    double top = at(maxima.front());
    for (std::size_t m = 0; m + 1 < maxima.size(); ++m) {
        std::size_t valley = maxima[m];
        for (std::size_t i = maxima[m]; i <= maxima[m + 1]; ++i)
            if (at(i) < at(valley)) valley = i;
        const double next = at(maxima[m + 1]);
        // Example: the run [1,4,1,3] has maxima at bins 1 and 3 and a valley of 1 at bin 2. Since
        // 1 is below 0.5 * min(4,3) = 1.5, bins 0 to 2 become one region and bin 3 another.
        if (at(valley) < 0.5 * std::min(top, next)) {
            PeakRegion region;
            for (std::size_t i = start; i <= valley; ++i) region.push_back(i);
            out.push_back(std::move(region));
            start = valley + 1;
            top = next;
        } else {
            // With no split, top keeps the highest maximum since the last split, and the next
            // valley is compared against it.
            top = std::max(top, next);
        }
    }
    PeakRegion region;
    for (std::size_t i = start; i <= last; ++i) region.push_back(i);
    out.push_back(std::move(region));
}

// Indices are column-major, i + rows j. With 3 rows, index 7 is row 1, column 2.
double amplitude_at(const Eigen::MatrixXd &m, std::size_t index)
{
    const auto rows = static_cast<std::size_t>(m.rows());
    return m(static_cast<Eigen::Index>(index % rows), static_cast<Eigen::Index>(index / rows));
}

}  // namespace

// The floor is a millionth of the largest amplitude. A total that is zero, negative or NaN gives
// no peaks at all.
std::vector<PeakRegion> find_peaks(const Eigen::MatrixXd &amplitudes)
{
    std::vector<PeakRegion> regions;
    const double total = amplitudes.sum();
    const double floor = 1e-6 * amplitudes.maxCoeff();
    if (!(total > 0.0)) return regions;
    const auto rows = static_cast<std::size_t>(amplitudes.rows());
    const auto cols = static_cast<std::size_t>(amplitudes.cols());
    if (cols == 1) {
        const Eigen::VectorXd f = amplitudes.col(0);
        std::size_t i = 0;
        while (i < rows) {
            if (f(static_cast<Eigen::Index>(i)) <= floor) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < rows && f(static_cast<Eigen::Index>(j + 1)) > floor) ++j;
            split_run(f, i, j, regions);
            i = j + 1;
        }
    } else {
        std::vector<bool> seen(rows * cols, false);
        // Scanning starts in increasing index order, so the regions come out ordered by their
        // first bin.
        for (std::size_t start = 0; start < rows * cols; ++start) {
            if (seen[start] || amplitude_at(amplitudes, start) <= floor) continue;
            PeakRegion region;
            std::vector<std::size_t> stack{start};
            seen[start] = true;
            while (!stack.empty()) {
                const std::size_t at = stack.back();
                stack.pop_back();
                region.push_back(at);
                const std::size_t i = at % rows, j = at / rows;
                // A neighbour that would fall off the grid is replaced by the bin itself, which is
                // already seen and so is skipped without a separate bounds check.
                const std::size_t neighbours[4] = {i > 0 ? at - 1 : at, i + 1 < rows ? at + 1 : at,
                                                   j > 0 ? at - rows : at, j + 1 < cols ? at + rows : at};
                for (std::size_t n : neighbours)
                    if (!seen[n] && amplitude_at(amplitudes, n) > floor) {
                        seen[n] = true;
                        stack.push_back(n);
                    }
            }
            std::sort(region.begin(), region.end());
            regions.push_back(std::move(region));
        }
    }
    // Drops regions whose amplitude is under kSmallestPeak (a thousandth) of the total. Their bins
    // then go to the neighbouring peaks below for a distribution, or to no peak for a map.
    std::erase_if(regions, [&](const PeakRegion &region) {
        double sum = 0.0;
        for (std::size_t index : region) sum += amplitude_at(amplitudes, index);
        return sum < kSmallestPeak * total;
    });
    if (cols == 1 && !regions.empty()) {
        // The peaks of a distribution share its whole grid, each taking the bins up to halfway to
        // the next: a realisation's peak that spreads a bin wider than the fit's still counts whole.
        std::vector<std::size_t> starts{0};
        // Each boundary is the midpoint, with a tie going to the later peak. If one region ends at
        // bin 5 and the next starts at 9, the start is (5+9+1)/2 = 7: bin 6 joins the first
        // region, and bins 7 and 8 join the second. The first region starts at 0 and the last ends
        // at rows, so the whole grid is covered.
        for (std::size_t k = 1; k < regions.size(); ++k) starts.push_back((regions[k - 1].back() + regions[k].front() + 1) / 2);
        starts.push_back(rows);
        for (std::size_t k = 0; k < regions.size(); ++k) {
            regions[k].clear();
            for (std::size_t i = starts[k]; i < starts[k + 1]; ++i) regions[k].push_back(i);
        }
    }
    return regions;
}

// Bins are spans in log10, with each edge halfway to the neighbouring grid value. The first bin
// mirrors its upper half, and a lone bin spans half a decade on each side. On the grid 1, 10, 100
// with t = 10, bin 0 counts fully, bin 1 (0.5 to 1.5) counts half and bin 2 not at all.
double fraction_below(const std::vector<double> &grid, const Eigen::VectorXd &f, double t)
{
    const double total = f.sum();
    if (!(total > 0.0)) return 0.0;
    const std::size_t n = grid.size();
    const double lt = std::log10(t);
    double below = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double centre = std::log10(grid[i]);
        const double half_low = i > 0 ? (centre - std::log10(grid[i - 1])) / 2 : (n > 1 ? (std::log10(grid[1]) - centre) / 2 : 0.5);
        const double half_high = i + 1 < n ? (std::log10(grid[i + 1]) - centre) / 2 : half_low;
        const double low = centre - half_low, high = centre + half_high;
        const double share = lt >= high ? 1.0 : lt <= low ? 0.0 : (lt - low) / (high - low);
        below += share * f(static_cast<Eigen::Index>(i));
    }
    return below / total;
}

// Dimension 0 takes its grid value from an index's row and dimension 1 from its column. The helper
// takes first and second moments of log10 over a set of bins and returns the amplitude summed over
// them.
DistributionNumbers numbers_of(const Eigen::MatrixXd &amplitudes, const std::vector<double> &grid1,
                               const std::vector<double> &grid2, const std::vector<PeakRegion> &regions,
                               const std::vector<double> &cutoffs)
{
    DistributionNumbers numbers;
    const auto rows = static_cast<std::size_t>(amplitudes.rows());
    const bool map = !grid2.empty();
    const std::size_t dims = map ? 2 : 1;
    numbers.total = amplitudes.sum();
    auto log_value = [&](std::size_t index, std::size_t dim) {
        return dim == 0 ? std::log10(grid1[index % rows]) : std::log10(grid2[index / rows]);
    };
    auto weighted = [&](const std::vector<std::size_t> &indices, std::vector<double> &mean, std::vector<double> &spread) {
        double sum = 0.0;
        std::vector<double> s1(dims, 0.0), s2(dims, 0.0);
        for (std::size_t index : indices) {
            const double a = amplitude_at(amplitudes, index);
            sum += a;
            for (std::size_t d = 0; d < dims; ++d) {
                const double l = log_value(index, d);
                s1[d] += a * l;
                s2[d] += a * l * l;
            }
        }
        mean.assign(dims, std::nan(""));
        spread.assign(dims, std::nan(""));
        // The mean is 10 to the weighted mean of log10 (a geometric mean), and the spread is the
        // weighted standard deviation in decades. Both stay NaN when the bins' amplitude sum is
        // not positive. The variance is clamped at zero against rounding below it.
        if (sum > 0.0)
            for (std::size_t d = 0; d < dims; ++d) {
                const double m = s1[d] / sum;
                mean[d] = std::pow(10.0, m);
                spread[d] = std::sqrt(std::max(0.0, s2[d] / sum - m * m));
            }
        return sum;
    };
    std::vector<std::size_t> all(static_cast<std::size_t>(amplitudes.size()));
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    std::vector<double> spread;
    // The log-mean is taken over every bin, and the spread computed alongside it is not reported.
    weighted(all, numbers.log_mean, spread);
    for (const PeakRegion &region : regions) {
        Peak peak;
        const double sum = weighted(region, peak.position, peak.width);
        peak.fraction = numbers.total > 0.0 ? sum / numbers.total : std::nan("");
        numbers.peaks.push_back(std::move(peak));
    }
    // A map is summed over its first dimension, one value per column, so its cut-offs run along
    // grid2 (T2).
    const Eigen::VectorXd projection = map ? Eigen::VectorXd(amplitudes.colwise().sum().transpose())
                                           : Eigen::VectorXd(amplitudes.col(0));
    const std::vector<double> &along = map ? grid2 : grid1;
    for (double t : cutoffs) {
        Cutoff cut;
        cut.at = t;
        cut.below = fraction_below(along, projection, t);
        // When the total is not positive, fraction_below returns 0 and above is also set to 0, so
        // the two do not add to one.
        cut.above = numbers.total > 0.0 ? 1.0 - cut.below : 0.0;
        numbers.cutoffs.push_back(cut);
    }
    return numbers;
}

}  // namespace relaxdist
