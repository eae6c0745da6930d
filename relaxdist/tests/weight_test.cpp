// The choice of the regularisation weight on cases whose answer is known.
#include <cmath>

#include <gtest/gtest.h>

#include "inversion.h"
#include "synthetic.h"

namespace relaxdist {
namespace {

using testing::decay;
using testing::even_times;

TEST(Weight, DiscrepancyPrincipleMeetsTheNoiseLevel)
{
    // A deviation above the noise's own (2e-3), which the residual can meet.
    const Measurement m = decay(even_times(2000, 0.5e-3), {{0.5, 0.01}, {0.5, 0.2}}, 2e-3, 11);
    for (double sigma : {2.2e-3, 4e-3}) {
        Settings s;
        s.rule = WeightRule::Discrepancy;
        s.sigma = sigma;
        const Inversion inv = invert(m, s, compress_kernel(m, s));
        // The residual's sum of squares is points x sigma^2.
        EXPECT_NEAR(inv.residual_rms / sigma, 1.0, 1e-4) << sigma;
        EXPECT_FALSE(inv.sigma_estimated);
    }
}

TEST(Weight, GcvFindsTheMinimumOfItsCriterionAndTheNoise)
{
    const Measurement m = decay(even_times(1024, 1e-3), {{0.3, 0.008}, {0.7, 0.15}}, 1e-3, 12);
    Settings s;
    const CompressedKernel kernel = compress_kernel(m, s);
    const Inversion inv = invert(m, s, kernel);
    EXPECT_TRUE(inv.sigma_estimated);
    EXPECT_NEAR(inv.sigma / 1e-3, 1.0, 0.05);
    // A weighted least-squares fit at the right weight leaves the noise: rms near sigma.
    EXPECT_NEAR(inv.residual_rms / 1e-3, 1.0, 0.05);
    // GCV over a fine scan of its own, points rss / (points - dof)^2: the weight chosen is the
    // largest within one standard error, sqrt(2 rank) / points, of the scan's minimum.
    auto gcv_at = [&](double alpha) {
        Settings given = s;
        given.rule = WeightRule::Given;
        given.alpha = alpha;
        return invert(m, given, kernel).tried[0].gcv;
    };
    double minimum = gcv_at(inv.alpha);
    for (int k = -60; k <= 20; ++k) minimum = std::min(minimum, gcv_at(inv.alpha * std::pow(10.0, k / 20.0)));
    const double limit = minimum * (1.0 + std::sqrt(2.0 * static_cast<double>(inv.rank)) / 1024.0);
    EXPECT_LE(gcv_at(inv.alpha), limit * (1 + 1e-6));
    for (double factor : {1.5, 3.0, 10.0}) EXPECT_GT(gcv_at(inv.alpha * factor), limit) << factor;
    // The candidates span 14 decades in at least 30 steps.
    EXPECT_GE(inv.tried.size(), 30u);
}

TEST(Weight, LCurveCornerLiesBetweenOverAndUnderSmoothing)
{
    const Measurement m = decay(even_times(1024, 1e-3), {{0.3, 0.008}, {0.7, 0.15}}, 1e-3, 13);
    Settings s;
    s.rule = WeightRule::LCurve;
    const Inversion inv = invert(m, s, compress_kernel(m, s));
    const double largest = inv.tried.front().alpha, smallest = inv.tried.back().alpha;
    EXPECT_GT(inv.alpha, smallest * 1e3);
    EXPECT_LT(inv.alpha, largest * 1e-3);
    // The corner smooths a little more than the noise asks (as it is known to), but is no
    // over-smoothed end of the L: the fit stays within a quarter of the noise.
    EXPECT_LT(inv.residual_rms / 1e-3, 1.25);
    ASSERT_EQ(inv.numbers.peaks.size(), 2u);
}

}  // namespace
}  // namespace relaxdist
