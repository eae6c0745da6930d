// The inversion of one measurement, and the realisations around its fit.
#include "inversion.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <thread>

namespace relaxdist {
namespace {

std::vector<double> grid_of(const std::optional<GridRange> &range, Kernel kernel, const std::vector<double> &x)
{
    if (range) {
        if (!(range->low > 0.0) || !(range->high > range->low) || range->bins < 2)
            throw std::invalid_argument("the grid needs 0 < MIN < MAX and at least 2 bins");
        return log_grid(range->low, range->high, range->bins);
    }
    const auto [low, high] = default_grid_range(kernel, x);
    return log_grid(low, high, 100);
}

struct Parts {
    Eigen::MatrixXd distribution;
    double offset = 0.0;
    double inversion_factor = 0.0;
};

// The distribution (and the extra columns' amplitudes) in a solution's amplitudes.
Parts parts_of(const CompressedKernel &k, const Eigen::MatrixXd &amplitudes)
{
    const auto n1 = static_cast<Eigen::Index>(k.grid1.size());
    const Eigen::Index n2 = k.grid2.empty() ? 1 : static_cast<Eigen::Index>(k.grid2.size());
    Parts parts;
    parts.distribution = amplitudes.topLeftCorner(n1, n2);
    double m0 = 0.0;
    for (std::size_t e = 0; e < k.columns1.extra.size(); ++e) {
        const Eigen::Index row = n1 + static_cast<Eigen::Index>(e);
        const double value = amplitudes.row(row).head(n2).sum() * k.columns1.extra_scale;
        switch (k.columns1.extra[e]) {
        case ExtraColumn::M0: m0 = value; break;
        case ExtraColumn::OffsetUp: parts.offset += value; break;
        case ExtraColumn::OffsetDown: parts.offset -= value; break;
        }
    }
    for (std::size_t e = 0; e < k.columns2.extra.size(); ++e) {
        const Eigen::Index col = n2 + static_cast<Eigen::Index>(e);
        const double value = amplitudes.col(col).head(n1).mean() * k.columns2.extra_scale;
        parts.offset += k.columns2.extra[e] == ExtraColumn::OffsetDown ? -value : value;
    }
    if (k.kernel.first == Kernel::T1InversionRecovery) {
        // The recovered amplitudes g sum to beta M0; the distribution is g / beta.
        const double recovered = parts.distribution.sum();
        if (m0 > 0.0 && recovered > 0.0) {
            parts.inversion_factor = recovered / m0;
            parts.distribution /= parts.inversion_factor;
        } else {
            parts.inversion_factor = std::nan("");
            parts.distribution /= 2.0;
        }
    }
    return parts;
}

CompressedProblem problem_of(const CompressedKernel &k, const Eigen::MatrixXd &signal)
{
    CompressedProblem p;
    p.a = k.dimension1.kernel();
    p.b = k.dimension2.kernel();
    const Eigen::MatrixXd along1 = k.dimension1.project(signal);  // r1 x n2
    p.data = k.dimension2.project(along1.transpose()).transpose();
    p.outside_ss = std::max(0.0, signal.squaredNorm() - p.data.squaredNorm());
    p.points = static_cast<double>(signal.size());
    p.prepare();
    return p;
}

// The basic bootstrap interval: the realisations' spread around the fit, reflected about the
// estimate, so that the bias the regularisation adds on top of the fit's own is taken off.
Interval reflected(double estimate, std::vector<double> values)
{
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    if (values.empty() || !std::isfinite(estimate)) return {std::nan(""), std::nan("")};
    std::sort(values.begin(), values.end());
    auto quantile = [&](double q) {
        const double at = q * static_cast<double>(values.size() - 1);
        const auto i = static_cast<std::size_t>(at);
        const double frac = at - static_cast<double>(i);
        return i + 1 < values.size() ? values[i] * (1 - frac) + values[i + 1] * frac : values[i];
    };
    return {2 * estimate - quantile(0.975), 2 * estimate - quantile(0.025)};
}

// Positions and log-means live on a log scale: reflected there.
Interval reflected_log(double estimate, std::vector<double> values)
{
    for (double &v : values) v = std::log10(v);
    const Interval i = reflected(std::log10(estimate), std::move(values));
    return {std::pow(10.0, i.low), std::pow(10.0, i.high)};
}

NumberIntervals intervals_of(const Inversion &fit, const std::vector<DistributionNumbers> &runs,
                             const std::vector<Eigen::MatrixXd> &distributions)
{
    NumberIntervals out;
    const DistributionNumbers &n = fit.numbers;
    auto collect = [&](auto get) {
        std::vector<double> values;
        for (const DistributionNumbers &r : runs) values.push_back(get(r));
        return values;
    };
    out.total = reflected(n.total, collect([](const DistributionNumbers &r) { return r.total; }));
    for (std::size_t d = 0; d < n.log_mean.size(); ++d)
        out.log_mean.push_back(reflected_log(n.log_mean[d], collect([d](const DistributionNumbers &r) { return r.log_mean[d]; })));
    for (std::size_t p = 0; p < n.peaks.size(); ++p) {
        std::vector<Interval> position, width;
        for (std::size_t d = 0; d < n.peaks[p].position.size(); ++d) {
            position.push_back(reflected_log(n.peaks[p].position[d],
                                             collect([&](const DistributionNumbers &r) { return r.peaks[p].position[d]; })));
            width.push_back(reflected(n.peaks[p].width[d], collect([&](const DistributionNumbers &r) { return r.peaks[p].width[d]; })));
        }
        out.peak_position.push_back(position);
        out.peak_width.push_back(width);
        out.peak_fraction.push_back(reflected(n.peaks[p].fraction, collect([&](const DistributionNumbers &r) { return r.peaks[p].fraction; })));
    }
    for (std::size_t c = 0; c < n.cutoffs.size(); ++c) {
        out.cutoff_below.push_back(reflected(n.cutoffs[c].below, collect([&](const DistributionNumbers &r) { return r.cutoffs[c].below; })));
        out.cutoff_above.push_back(reflected(n.cutoffs[c].above, collect([&](const DistributionNumbers &r) { return r.cutoffs[c].above; })));
    }
    // The band: where the realisations' distributions lie, bin by bin.
    out.band_low.resizeLike(fit.distribution);
    out.band_high.resizeLike(fit.distribution);
    std::vector<double> values(distributions.size());
    for (Eigen::Index i = 0; i < fit.distribution.size(); ++i) {
        for (std::size_t k = 0; k < distributions.size(); ++k) values[k] = distributions[k](i);
        std::sort(values.begin(), values.end());
        out.band_low(i) = values[static_cast<std::size_t>(0.025 * static_cast<double>(values.size() - 1))];
        out.band_high(i) = values[static_cast<std::size_t>(std::ceil(0.975 * static_cast<double>(values.size() - 1)))];
    }
    return out;
}

}  // namespace

std::pair<std::vector<double>, std::vector<double>> grids_for(const Measurement &m, const Settings &settings)
{
    std::vector<double> grid1 = grid_of(settings.grid1, settings.kernel.first, m.first);
    std::vector<double> grid2;
    if (m.is_map()) grid2 = grid_of(settings.grid2, Kernel::T2, m.second);
    return {grid1, grid2};
}

CompressedKernel compress_kernel(const Measurement &m, const Settings &settings)
{
    CompressedKernel k;
    k.kernel = settings.kernel;
    k.offset = settings.offset;
    k.first = m.first;
    k.second = m.second;
    std::tie(k.grid1, k.grid2) = grids_for(m, settings);
    // A decay's constant term is a column of the first dimension; a map's, one of the second (a
    // baseline along each row's T2 decay).
    k.columns1 = fitted_columns(settings.kernel.first, m.first, k.grid1, settings.offset && !m.is_map());
    if (m.is_map()) {
        k.columns2 = fitted_columns(Kernel::T2, m.second, k.grid2, settings.offset);
    } else {
        k.columns2.matrix = Eigen::MatrixXd::Ones(1, 1);
    }
    k.dimension1 = CompressedDimension(k.columns1.matrix);
    k.dimension2 = CompressedDimension(k.columns2.matrix);
    return k;
}

bool kernel_fits(const CompressedKernel &k, const Measurement &m, const Settings &settings)
{
    if (k.kernel.first != settings.kernel.first || k.kernel.two_dimensional != settings.kernel.two_dimensional ||
        k.offset != settings.offset || k.first != m.first || k.second != m.second)
        return false;
    const auto [grid1, grid2] = grids_for(m, settings);
    return grid1 == k.grid1 && grid2 == k.grid2;
}

Inversion invert(const Measurement &m, const Settings &settings, const CompressedKernel &k)
{
    Inversion inv;
    inv.settings = settings;
    inv.grid1 = k.grid1;
    inv.grid2 = k.grid2;
    inv.rank1 = k.dimension1.rank();
    inv.rank2 = k.dimension2.rank();
    const CompressedProblem problem = problem_of(k, m.signal);
    const double free = problem.points - static_cast<double>(inv.rank1 * inv.rank2);
    if (settings.sigma) {
        inv.sigma = *settings.sigma;
    } else if (free >= 1.0) {
        // The data outside the kernel's range are noise alone.
        inv.sigma = std::sqrt(problem.outside_ss / free);
        inv.sigma_estimated = true;
    }
    if (settings.rule == WeightRule::Discrepancy && !(inv.sigma > 0.0))
        throw std::invalid_argument("the discrepancy principle needs the noise deviation: give --sigma");
    WeightChoice choice = choose_weight(problem, settings.rule, settings.alpha, inv.sigma);
    inv.alpha = choice.solution.alpha;
    inv.note = choice.note;
    inv.tried = std::move(choice.tried);
    Parts parts = parts_of(k, choice.solution.amplitudes);
    inv.distribution = std::move(parts.distribution);
    inv.offset = parts.offset;
    inv.inversion_factor = parts.inversion_factor;
    inv.fit = k.columns1.matrix * choice.solution.amplitudes * k.columns2.matrix.transpose();
    inv.residual_rms = std::sqrt((m.signal - inv.fit).squaredNorm() / problem.points);
    if (!settings.sigma && !inv.sigma_estimated) {
        // Too few points for the data outside the kernel's range: the residual's own deviation.
        inv.sigma = std::sqrt(choice.solution.residual_ss / std::max(1.0, problem.points - choice.solution.dof));
        inv.sigma_estimated = true;
    }
    inv.peak_regions = find_peaks(inv.distribution);
    inv.numbers = numbers_of(inv.distribution, inv.grid1, inv.grid2, inv.peak_regions, settings.cutoffs);

    if (settings.realisations > 0) {
        // Noise of the estimated deviation around the fit, drawn in the compressed space (the
        // projection of white noise on orthonormal vectors is white) and outside it as a
        // chi-squared sum of squares; each realisation chooses its weight as the data did.
        const Eigen::MatrixXd fitted = problem.a * choice.solution.amplitudes * problem.b.transpose();
        const auto count = static_cast<std::size_t>(settings.realisations);
        std::vector<DistributionNumbers> runs(count);
        std::vector<Eigen::MatrixXd> distributions(count);
        auto run = [&](std::size_t from, std::size_t step) {
            for (std::size_t r = from; r < count; r += step) {
                std::mt19937_64 random(settings.seed * 1000003ULL + r);
                std::normal_distribution<double> normal(0.0, inv.sigma);
                CompressedProblem noisy = problem;
                for (Eigen::Index i = 0; i < noisy.data.size(); ++i) noisy.data(i) = fitted(i) + normal(random);
                noisy.outside_ss = 0.0;
                if (free >= 1.0) {
                    std::chi_squared_distribution<double> chi2(free);
                    noisy.outside_ss = inv.sigma * inv.sigma * chi2(random);
                }
                const WeightChoice c = choose_weight(noisy, settings.rule, inv.alpha, inv.sigma);
                distributions[r] = parts_of(k, c.solution.amplitudes).distribution;
                runs[r] = numbers_of(distributions[r], inv.grid1, inv.grid2, inv.peak_regions, settings.cutoffs);
            }
        };
        const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::thread> pool;
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(run, t, threads);
        run(0, threads);
        for (std::thread &t : pool) t.join();
        inv.intervals = intervals_of(inv, runs, distributions);
    }
    return inv;
}

}  // namespace relaxdist
