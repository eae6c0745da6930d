// Inversions against closed forms, and the compressed solution against the uncompressed one.
#include <cmath>

#include <gtest/gtest.h>

#include "dual_newton.h"
#include "inversion.h"
#include "synthetic.h"

namespace relaxdist {
namespace {

using testing::decay;
using testing::even_times;

Inversion run(const Measurement &m, Settings settings)
{
    return invert(m, settings, compress_kernel(m, settings));
}

TEST(Inversion, SingleExponentialGivesOneNarrowPeakAtItsTime)
{
    for (double t2 : {0.004, 0.05, 0.4}) {
        const Measurement m = decay(even_times(4096, 0.2e-3), {{1.0, t2}}, 1e-4);
        Settings s;
        s.cutoffs = {t2};
        const Inversion inv = run(m, s);
        ASSERT_EQ(inv.numbers.peaks.size(), 1u) << t2;
        EXPECT_NEAR(inv.numbers.peaks[0].position[0] / t2, 1.0, 0.005) << t2;
        EXPECT_LT(inv.numbers.peaks[0].width[0], 0.05) << t2;
        // Half of a line at T2 lies below T2.
        EXPECT_NEAR(inv.numbers.cutoffs[0].below, 0.5, 0.1) << t2;
        EXPECT_NEAR(inv.numbers.total, 1.0, 2e-3) << t2;
    }
}

TEST(Inversion, TotalIsTheSignalAtTimeZeroAndCutoffsSplitSeparatedPeaks)
{
    // 0.7 at 1 ms and 1.3 at 300 ms: 2.0 at time zero, 0.35 of it below a 20 ms cut-off.
    const Measurement m = decay(even_times(4096, 0.2e-3), {{0.7, 0.001}, {1.3, 0.3}}, 2e-4, 7);
    Settings s;
    s.cutoffs = {0.02, 0.033};
    const Inversion inv = run(m, s);
    EXPECT_NEAR(inv.numbers.total, 2.0, 4e-3);
    for (const Cutoff &c : inv.numbers.cutoffs) {
        EXPECT_NEAR(c.below, 0.35, 2e-3);
        EXPECT_DOUBLE_EQ(c.below + c.above, 1.0);
    }
    ASSERT_EQ(inv.numbers.peaks.size(), 2u);
    EXPECT_NEAR(inv.numbers.peaks[0].fraction, 0.35, 2e-3);
    EXPECT_NEAR(std::log10(inv.numbers.peaks[1].position[0] / 0.3), 0.0, 0.01);
    // The log-mean of two lines: 10^(0.35 log10 0.001 + 0.65 log10 0.3).
    EXPECT_NEAR(std::log10(inv.numbers.log_mean[0]), 0.35 * -3.0 + 0.65 * std::log10(0.3), 0.01);
}

TEST(Inversion, OtherKernelsFindTheirComponent)
{
    struct Case {
        const char *kernel;
        double truth;
        double beta;  // inversion factor of t1ir
    };
    const Case cases[] = {{"t1sr", 0.25, 0}, {"t1ir", 0.25, 2.0}, {"t1ir", 0.8, 1.8}, {"d", 2.3e-9, 0}};
    for (const Case &c : cases) {
        const KernelSpec spec = *parse_kernel(c.kernel);
        Measurement m;
        const int n = 40;
        m.signal.resize(n, 1);
        for (int i = 0; i < n; ++i) {
            // Recovery times from 1 ms to 5 s, or b-values to 2e9 s/m^2, logarithmically.
            const double x = spec.first == Kernel::Diffusion ? 2e9 * i / (n - 1) : 1e-3 * std::pow(5000.0, i / (n - 1.0));
            m.first.push_back(x);
            double y = kernel_value(spec.first, x, c.truth);
            if (spec.first == Kernel::T1InversionRecovery) y = 1.0 - c.beta * std::exp(-x / c.truth);
            m.signal(i, 0) = 3.0 * y;
        }
        Settings s;
        s.kernel = spec;
        s.sigma = 1e-4;
        s.rule = WeightRule::Discrepancy;
        const Inversion inv = run(m, s);
        ASSERT_EQ(inv.numbers.peaks.size(), 1u) << c.kernel;
        EXPECT_NEAR(std::log10(inv.numbers.peaks[0].position[0] / c.truth), 0.0, 0.01) << c.kernel << " " << c.truth;
        EXPECT_NEAR(inv.numbers.total, 3.0, 0.01) << c.kernel;
        if (spec.first == Kernel::T1InversionRecovery) {
            EXPECT_NEAR(inv.inversion_factor, c.beta, 0.01) << c.truth;
        }
    }
}

TEST(Inversion, CompressedSolutionSolvesTheUncompressedProblem)
{
    // The optimality conditions of min ||K f - m||^2 + alpha ||f||^2 over f >= 0 on the whole,
    // uncompressed K: the gradient K^T (K f - m) + alpha f is zero where f > 0 and not negative
    // where f = 0. The problem being strictly convex, they hold at its one solution only.
    const Measurement m = decay(even_times(300, 1e-3), {{0.4, 0.005}, {0.6, 0.08}}, 1e-3, 3);
    Settings s;
    s.grid1 = GridRange{1e-3, 1.0, 40};
    s.rule = WeightRule::Given;
    const CompressedKernel kernel = compress_kernel(m, s);
    ASSERT_LT(kernel.dimension1.rank(), 40);  // it is compressed
    const Eigen::MatrixXd &k = kernel.columns1.matrix;
    const double scale = (k.transpose() * m.signal).norm();
    for (double alpha : {1e-4, 1e-2, 1.0}) {
        s.alpha = alpha;
        const Eigen::VectorXd f = invert(m, s, kernel).distribution.col(0);
        const Eigen::VectorXd gradient = k.transpose() * (k * f - m.signal.col(0)) + alpha * f;
        int active = 0;
        for (Eigen::Index j = 0; j < f.size(); ++j) {
            if (f(j) > 0.0) {
                ++active;
                EXPECT_LT(std::abs(gradient(j)), 1e-8 * scale) << alpha << " bin " << j;
            } else {
                EXPECT_GT(gradient(j), -1e-8 * scale) << alpha << " bin " << j;
            }
        }
        EXPECT_GT(active, 0);
        EXPECT_LT(active, 40);  // the constraints are met, not idle
    }
}

TEST(Inversion, MapFindsTwoComponentsOfAT1T2Sample)
{
    // Two components (T1, T2): (0.05 s, 0.02 s) with 0.4 and (0.8 s, 0.3 s) with 0.6, inversion
    // recovery with a perfect inversion.
    Measurement m;
    for (int i = 0; i < 16; ++i) m.first.push_back(1e-3 * std::pow(5000.0, i / 15.0));
    m.second = even_times(512, 2e-3);
    m.signal.resize(16, 512);
    std::mt19937_64 random(5);
    std::normal_distribution<double> noise(0.0, 1e-4);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 512; ++j)
            m.signal(i, j) = 0.4 * kernel_value(Kernel::T1InversionRecovery, m.first[i], 0.05) * std::exp(-m.second[j] / 0.02) +
                             0.6 * kernel_value(Kernel::T1InversionRecovery, m.first[i], 0.8) * std::exp(-m.second[j] / 0.3) +
                             noise(random);
    Settings s;
    s.kernel = *parse_kernel("t1ir-t2");
    s.grid1 = GridRange{1e-3, 10.0, 40};
    s.grid2 = GridRange{1e-3, 3.0, 40};
    const Inversion inv = run(m, s);
    ASSERT_EQ(inv.numbers.peaks.size(), 2u);
    EXPECT_NEAR(inv.numbers.total, 1.0, 0.01);
    EXPECT_NEAR(inv.inversion_factor, 2.0, 0.02);
    const double truth[2][3] = {{0.05, 0.02, 0.4}, {0.8, 0.3, 0.6}};
    for (int p = 0; p < 2; ++p) {
        const Peak &peak = inv.numbers.peaks[static_cast<std::size_t>(p)];
        const int k = peak.position[1] < 0.1 ? 0 : 1;
        EXPECT_NEAR(std::log10(peak.position[0] / truth[k][0]), 0.0, 0.03);
        EXPECT_NEAR(std::log10(peak.position[1] / truth[k][1]), 0.0, 0.02);
        EXPECT_NEAR(peak.fraction, truth[k][2], 0.01);
    }
}

TEST(Inversion, MapWithAnImperfectInversionPutsNothingBelowTheShortestInversionTime)
{
    // The same sample with beta = 1.9, 30 inversion times from 1 ms and noise 1e-3, on a T1 grid
    // that starts at half the shortest inversion time. The one inversion factor of the map is
    // found, and no amplitude lands at T1 below the shortest inversion time, where with an M0 for
    // each T2 bin the noise made small components.
    Measurement m;
    for (int i = 0; i < 30; ++i) m.first.push_back(1e-3 * std::pow(5000.0, i / 29.0));
    m.second = even_times(1024, 1e-3);
    m.signal.resize(30, 1024);
    std::mt19937_64 random(6);
    std::normal_distribution<double> noise(0.0, 1e-3);
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 1024; ++j)
            m.signal(i, j) = 0.4 * (1.0 - 1.9 * std::exp(-m.first[i] / 0.05)) * std::exp(-m.second[j] / 0.02) +
                             0.6 * (1.0 - 1.9 * std::exp(-m.first[i] / 0.8)) * std::exp(-m.second[j] / 0.3) + noise(random);
    Settings s;
    s.kernel = *parse_kernel("t1ir-t2");
    s.grid1 = GridRange{0.5e-3, 50.0, 50};
    s.grid2 = GridRange{0.5e-3, 10.0, 50};
    const Inversion inv = run(m, s);
    EXPECT_NEAR(inv.inversion_factor, 1.9, 0.01);
    double below = 0.0;
    for (std::size_t p = 0; p < inv.grid1.size(); ++p)
        if (inv.grid1[p] < m.first.front()) below += inv.distribution.row(static_cast<Eigen::Index>(p)).sum();
    EXPECT_LT(below / inv.distribution.sum(), 0.005);
    // The amplitude on either side of T2 = sqrt(0.02 x 0.3): the two components' fractions.
    double short_t2 = 0.0;
    for (std::size_t q = 0; q < inv.grid2.size(); ++q)
        if (inv.grid2[q] < std::sqrt(0.02 * 0.3)) short_t2 += inv.distribution.col(static_cast<Eigen::Index>(q)).sum();
    EXPECT_NEAR(short_t2 / inv.distribution.sum(), 0.4, 0.005);
    EXPECT_NEAR(inv.numbers.total, 1.0, 0.01);
}

TEST(Peaks, SplitAtDeepValleysOnlyAndShareTheGrid)
{
    Eigen::MatrixXd f(12, 1);
    // A peak with a shallow dip (bins 1-5), a deep valley (bin 6), a second peak, zeros, a third.
    f << 0, 4, 6, 5, 6, 4, 0.5, 3, 3, 0, 0, 2;
    const std::vector<PeakRegion> peaks = find_peaks(f);
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_EQ(peaks[0].front(), 0u);
    EXPECT_EQ(peaks[0].back(), 6u);
    EXPECT_EQ(peaks[1].front(), 7u);
    EXPECT_EQ(peaks[2].back(), 11u);
    EXPECT_EQ(peaks[1].back() + 1, peaks[2].front());
    // A peak below a thousandth of the total is not listed.
    f.setZero();
    f(2) = 1.0;
    f(9) = 1e-4;
    EXPECT_EQ(find_peaks(f).size(), 1u);
}

}  // namespace
}  // namespace relaxdist
