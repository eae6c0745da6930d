// The inversion of one measurement, and the realisations around its fit.
#include "inversion.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <thread>

#include "smooth_solver.h"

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
    if (k.inversion_factor > 0.0) {
        parts.inversion_factor = k.inversion_factor;
    } else if (k.kernel.first == Kernel::T1InversionRecovery) {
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

// The sum of squares of a measurement and its projection on the kept singular-vector pairs.
struct Projected {
    CompressedProblem problem;
    double sigma = 0.0;  // given, or estimated from the data outside the kernels' range; 0 when neither
    bool sigma_estimated = false;
};

// The compressed problem of a measurement. Of the pairs (i, j) of the dimensions' singular
// vectors, only those are kept that can carry a signal above a tenth of the noise: the component
// of the data along pair (i, j) is s1_i s2_j (v_ij . f), at most s1_i s2_j times the total, which
// is at most the largest signal. The rest is fitted as noise. A decay has one dimension (s2 = 1).
Projected problem_of(const CompressedKernel &k, const Eigen::MatrixXd &signal, std::optional<double> sigma)
{
    Projected out;
    const Eigen::MatrixXd &a = k.dimension1.kernel(), &b = k.dimension2.kernel();
    const Eigen::MatrixXd along1 = k.dimension1.project(signal);                    // r1 x n2
    const Eigen::MatrixXd data = k.dimension2.project(along1.transpose()).transpose();  // r1 x r2
    const double points = static_cast<double>(signal.size());
    const double free = points - static_cast<double>(data.size());
    if (sigma) {
        out.sigma = *sigma;
    } else if (free >= 1.0) {
        // The data outside the kernels' range are noise alone.
        out.sigma = std::sqrt(std::max(0.0, signal.squaredNorm() - data.squaredNorm()) / free);
        out.sigma_estimated = true;
    }
    const double largest_signal = signal.cwiseAbs().maxCoeff();
    std::vector<std::pair<Eigen::Index, Eigen::Index>> kept;
    for (Eigen::Index j = 0; j < data.cols(); ++j)
        for (Eigen::Index i = 0; i < data.rows(); ++i)
            if (!(out.sigma > 0.0) || a.row(i).norm() * b.row(j).norm() * largest_signal >= 0.1 * out.sigma)
                kept.emplace_back(i, j);
    CompressedProblem &p = out.problem;
    const Eigen::Index n1 = a.cols(), n2 = b.cols();
    Eigen::MatrixXd kernel(static_cast<Eigen::Index>(kept.size()), n1 * n2);
    p.data.resize(static_cast<Eigen::Index>(kept.size()));
    for (std::size_t row = 0; row < kept.size(); ++row) {
        const auto [i, j] = kept[row];
        const auto r = static_cast<Eigen::Index>(row);
        p.data(r) = data(i, j);
        // The bins laid out column by column: bin (p, q) of the map is column p + n1 q.
        for (Eigen::Index q = 0; q < n2; ++q) kernel.row(r).segment(q * n1, n1) = a.row(i) * b(j, q);
    }
    p.kernel = std::make_shared<const Eigen::MatrixXd>(std::move(kernel));
    p.outside_ss = std::max(0.0, signal.squaredNorm() - p.data.squaredNorm());
    p.points = points;
    p.penalty = k.penalty;
    if (!k.grid2.empty()) {
        auto pairs = std::make_shared<PairRows>();
        pairs->a = a;
        pairs->b = b;
        for (const auto &[i, j] : kept) {
            pairs->i.push_back(i);
            pairs->j.push_back(j);
        }
        p.pairs = std::move(pairs);
    }
    p.largest_singular_value = a.row(0).norm() * b.row(0).norm();
    return out;
}

Eigen::MatrixXd as_map(const CompressedKernel &k, const Eigen::VectorXd &amplitudes)
{
    return Eigen::Map<const Eigen::MatrixXd>(amplitudes.data(), k.columns1.matrix.cols(), k.columns2.matrix.cols());
}

// The realisations' truth and what they gave.
struct Realisations {
    Eigen::MatrixXd truth;                    // the distribution they were drawn around
    DistributionNumbers truth_numbers;        // over the fit's peaks
    std::vector<DistributionNumbers> numbers;
    std::vector<Eigen::MatrixXd> distributions;
};

NumberIntervals intervals_of(const Inversion &fit, const Realisations &r)
{
    NumberIntervals out;
    const DistributionNumbers &n = fit.numbers, &t = r.truth_numbers;
    auto collect = [&](auto get) {
        std::vector<double> values;
        for (const DistributionNumbers &run : r.numbers) values.push_back(get(run));
        return values;
    };
    auto linear = [&](auto get) { return interval_from_realisations(get(n), get(t), collect(get)); };
    auto logarithmic = [&](auto get) { return log_interval_from_realisations(get(n), get(t), collect(get)); };
    out.total = linear([](const DistributionNumbers &x) { return x.total; });
    for (std::size_t d = 0; d < n.log_mean.size(); ++d)
        out.log_mean.push_back(logarithmic([d](const DistributionNumbers &x) { return x.log_mean[d]; }));
    for (std::size_t p = 0; p < n.peaks.size(); ++p) {
        std::vector<Interval> position, width;
        for (std::size_t d = 0; d < n.peaks[p].position.size(); ++d) {
            position.push_back(logarithmic([p, d](const DistributionNumbers &x) { return x.peaks[p].position[d]; }));
            width.push_back(linear([p, d](const DistributionNumbers &x) { return x.peaks[p].width[d]; }));
        }
        out.peak_position.push_back(position);
        out.peak_width.push_back(width);
        out.peak_fraction.push_back(linear([p](const DistributionNumbers &x) { return x.peaks[p].fraction; }));
    }
    for (std::size_t c = 0; c < n.cutoffs.size(); ++c) {
        out.cutoff_below.push_back(linear([c](const DistributionNumbers &x) { return x.cutoffs[c].below; }));
        out.cutoff_above.push_back(linear([c](const DistributionNumbers &x) { return x.cutoffs[c].above; }));
    }
    // The band: each bin's interval by the same rule, no lower than zero.
    out.band_low.resizeLike(fit.distribution);
    out.band_high.resizeLike(fit.distribution);
    std::vector<double> values(r.distributions.size());
    for (Eigen::Index i = 0; i < fit.distribution.size(); ++i) {
        for (std::size_t k = 0; k < r.distributions.size(); ++k) values[k] = r.distributions[k](i);
        const Interval bin = interval_from_realisations(fit.distribution(i), r.truth(i), values);
        out.band_low(i) = std::max(0.0, bin.low);
        out.band_high(i) = std::max(0.0, bin.high);
    }
    return out;
}

// The inversion factor of a t1ir map, from the one-dimensional inversion-recovery series that its
// rows make along the dominant T2 vector: each component enters that series with a positive
// weight and the same beta. The series' M0 is one number, where the map's would be one per T2
// bin, free to take up noise that then shows as components at T1 below the shortest inversion
// time; the map is solved with that beta fixed. NaN when the series recovers nothing.
double map_inversion_factor(const Measurement &m, const Settings &settings, const CompressedKernel &k)
{
    Eigen::MatrixXd first = Eigen::MatrixXd::Zero(k.dimension2.rank(), 1);
    first(0, 0) = 1.0;
    Eigen::VectorXd weights = k.dimension2.expand(first).col(0);
    if (weights.sum() < 0.0) weights = -weights;
    Measurement series;
    series.first = m.first;
    series.signal = m.signal * weights;
    Settings one = settings;
    one.kernel = KernelSpec{Kernel::T1InversionRecovery, false};
    one.grid1 = GridRange{k.grid1.front(), k.grid1.back(), static_cast<int>(k.grid1.size())};
    one.grid2.reset();
    one.rule = WeightRule::Gcv;
    one.sigma.reset();
    one.smooth = false;
    one.cutoffs.clear();
    one.realisations = 0;
    return invert(series, one, compress_kernel(series, one)).inversion_factor;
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
    if (settings.smooth) {
        if (m.is_map()) throw std::invalid_argument("the smoothness penalty is for one-dimensional kernels");
        k.penalty = std::make_shared<const Eigen::MatrixXd>(smoothness_penalty(
            static_cast<Eigen::Index>(k.grid1.size()), static_cast<Eigen::Index>(k.columns1.extra.size())));
    }
    k.dimension1 = CompressedDimension(k.columns1.matrix);
    k.dimension2 = CompressedDimension(k.columns2.matrix);
    return k;
}

bool kernel_fits(const CompressedKernel &k, const Measurement &m, const Settings &settings)
{
    if (k.kernel.first != settings.kernel.first || k.kernel.two_dimensional != settings.kernel.two_dimensional ||
        k.offset != settings.offset || static_cast<bool>(k.penalty) != settings.smooth || k.first != m.first || k.second != m.second)
        return false;
    const auto [grid1, grid2] = grids_for(m, settings);
    return grid1 == k.grid1 && grid2 == k.grid2;
}

Inversion invert(const Measurement &m, const Settings &settings, const CompressedKernel &k)
{
    if (m.is_map() && k.kernel.first == Kernel::T1InversionRecovery && !(k.inversion_factor > 0.0)) {
        const double beta = map_inversion_factor(m, settings, k);
        if (std::isfinite(beta) && beta > 0.0) {
            CompressedKernel fixed = k;
            fixed.inversion_factor = beta;
            fixed.columns1 = inversion_columns(m.first, k.grid1, beta);
            fixed.dimension1 = CompressedDimension(fixed.columns1.matrix);
            return invert(m, settings, fixed);
        }
    }
    Inversion inv;
    inv.settings = settings;
    inv.grid1 = k.grid1;
    inv.grid2 = k.grid2;
    const Projected projected = problem_of(k, m.signal, settings.sigma);
    const CompressedProblem &problem = projected.problem;
    inv.rank = problem.kernel->rows();
    inv.sigma = projected.sigma;
    inv.sigma_estimated = projected.sigma_estimated;
    if (settings.rule == WeightRule::Discrepancy && !(inv.sigma > 0.0))
        throw std::invalid_argument("the discrepancy principle needs the noise deviation: give --sigma");
    WeightChoice choice = choose_weight(problem, settings.rule, settings.alpha, inv.sigma);
    inv.alpha = choice.solution.alpha;
    inv.note = choice.note;
    inv.tried = std::move(choice.tried);
    const Eigen::MatrixXd amplitudes = as_map(k, choice.solution.amplitudes);
    Parts parts = parts_of(k, amplitudes);
    inv.distribution = std::move(parts.distribution);
    inv.offset = parts.offset;
    inv.inversion_factor = parts.inversion_factor;
    if (m.is_map())
        inv.fit = k.columns1.matrix * amplitudes * k.columns2.matrix.transpose();
    else  // through the compressed kernel: the columns lie in its range but for the dropped 1e-9
        inv.fit = k.dimension1.expand(k.dimension1.kernel() * amplitudes.col(0));
    inv.residual_rms = std::sqrt((m.signal - inv.fit).squaredNorm() / problem.points);
    if (!settings.sigma && !inv.sigma_estimated) {
        // Too few points for the data outside the kernel's range: the residual's own deviation.
        inv.sigma = std::sqrt(choice.solution.residual_ss / std::max(1.0, problem.points - choice.solution.dof));
        inv.sigma_estimated = true;
    }
    inv.peak_regions = find_peaks(inv.distribution);
    inv.numbers = numbers_of(inv.distribution, inv.grid1, inv.grid2, inv.peak_regions, settings.cutoffs);

    if (settings.realisations > 0) {
        // The realisations' truth. The fit itself would do for an unbiased inversion; this one is
        // regularised, and its fit is already shrunk by the penalty (its peaks' tails cut off
        // where the amplitudes reach zero), so that inverting noise around it once more shows
        // about two thirds of the bias the fit itself carries. The realisations are drawn around
        // the fit with the second differences penalised instead, whose peaks keep their tails:
        // the identity's bias on it is near its bias on the measured distribution. (Maps have
        // no smoothness penalty here, and --smooth fits that one already: their fit is the truth.)
        Eigen::VectorXd truth = choice.solution.amplitudes;
        if (!m.is_map() && !problem.penalty) {
            CompressedProblem smooth = problem;
            smooth.penalty = std::make_shared<const Eigen::MatrixXd>(smoothness_penalty(
                static_cast<Eigen::Index>(k.grid1.size()), static_cast<Eigen::Index>(k.columns1.extra.size())));
            // A weight given for the identity penalty means nothing for this one.
            const WeightRule rule = settings.rule == WeightRule::Given ? WeightRule::Gcv : settings.rule;
            const Solution smoothed = choose_weight(smooth, rule, 0.0, inv.sigma).solution;
            if (smoothed.amplitudes.head(static_cast<Eigen::Index>(k.grid1.size())).sum() > 0.0) truth = smoothed.amplitudes;
        }
        Realisations realisations;
        realisations.truth = parts_of(k, as_map(k, truth)).distribution;
        realisations.truth_numbers = numbers_of(realisations.truth, inv.grid1, inv.grid2, inv.peak_regions, settings.cutoffs);
        // Noise of the estimated deviation around the truth's signal, drawn in the compressed
        // space (the projection of white noise on orthonormal vectors is white) and outside it as
        // a chi-squared sum of squares; each realisation chooses its weight as the data did.
        const Eigen::VectorXd signal = kernel_times(problem, truth);
        const double free = problem.points - static_cast<double>(problem.kernel->rows());
        const auto count = static_cast<std::size_t>(settings.realisations);
        realisations.numbers.resize(count);
        realisations.distributions.resize(count);
        auto run = [&](std::size_t from, std::size_t step) {
            for (std::size_t r = from; r < count; r += step) {
                std::mt19937_64 random(settings.seed * 1000003ULL + r);
                std::normal_distribution<double> normal(0.0, inv.sigma);
                CompressedProblem noisy = problem;
                for (Eigen::Index i = 0; i < noisy.data.size(); ++i) noisy.data(i) = signal(i) + normal(random);
                noisy.outside_ss = 0.0;
                if (free >= 1.0) {
                    std::chi_squared_distribution<double> chi2(free);
                    noisy.outside_ss = inv.sigma * inv.sigma * chi2(random);
                }
                const WeightChoice c = choose_weight(noisy, settings.rule, inv.alpha, inv.sigma);
                Eigen::MatrixXd &distribution = realisations.distributions[r];
                distribution = parts_of(k, as_map(k, c.solution.amplitudes)).distribution;
                realisations.numbers[r] = numbers_of(distribution, inv.grid1, inv.grid2, inv.peak_regions, settings.cutoffs);
            }
        };
        const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::thread> pool;
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(run, t, threads);
        run(0, threads);
        for (std::thread &t : pool) t.join();
        inv.intervals = intervals_of(inv, realisations);
    }
    return inv;
}

}  // namespace relaxdist
