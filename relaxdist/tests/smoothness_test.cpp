// The smoothness penalty: the solution against the optimality conditions of the whole,
// uncompressed problem, and a smoother distribution than the identity's on a broad sample.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "inversion.h"
#include "synthetic.h"

namespace relaxdist {
namespace {

using testing::decay;
using testing::even_times;

// The second differences f_{i-1} - 2 f_i + f_{i+1} of the distribution, zero beyond its ends.
Eigen::MatrixXd second_differences(Eigen::Index n)
{
    Eigen::MatrixXd l = Eigen::MatrixXd::Zero(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        l(i, i) = -2.0;
        if (i > 0) l(i, i - 1) = 1.0;
        if (i + 1 < n) l(i, i + 1) = 1.0;
    }
    return l;
}

TEST(Smoothness, SolutionMeetsTheOptimalityConditionsOfTheUncompressedProblem)
{
    // min ||K f - m||^2 + alpha ||L f||^2 over f >= 0, on the whole K: the gradient
    // K^T (K f - m) + alpha L^T L f is zero where f > 0 and not negative where f = 0, which holds
    // at the strictly convex problem's one solution only. Where every bin is in use, that is the
    // direct solve (K^T K + alpha L^T L) f = K^T m.
    const Measurement m = decay(even_times(200, 1e-3), {{0.4, 0.004}, {0.6, 0.05}}, 1e-3, 21);
    Settings s;
    s.grid1 = GridRange{1e-3, 0.5, 30};
    s.rule = WeightRule::Given;
    s.smooth = true;
    const CompressedKernel kernel = compress_kernel(m, s);
    const Eigen::MatrixXd &k = kernel.columns1.matrix;
    const Eigen::MatrixXd l = second_differences(30);
    const double scale = (k.transpose() * m.signal).norm();
    for (double alpha : {1e-5, 1e-3, 1e-1}) {
        s.alpha = alpha;
        const Eigen::VectorXd f = invert(m, s, kernel).distribution.col(0);
        const Eigen::VectorXd gradient = k.transpose() * (k * f - m.signal.col(0)) + alpha * l.transpose() * l * f;
        int active = 0;
        for (Eigen::Index j = 0; j < f.size(); ++j) {
            if (f(j) > 0.0) {
                ++active;
                EXPECT_LT(std::abs(gradient(j)), 1e-8 * scale) << alpha << " bin " << j;
            } else {
                EXPECT_GT(gradient(j), -1e-8 * scale) << alpha << " bin " << j;
            }
        }
        EXPECT_GT(active, 0) << alpha;
        if (active == 30) {
            const Eigen::VectorXd direct = (k.transpose() * k + alpha * l.transpose() * l).ldlt().solve(k.transpose() * m.signal.col(0));
            EXPECT_LT((f - direct).norm(), 1e-6 * direct.norm()) << alpha;
        }
    }
}

TEST(Smoothness, BroadDistributionComesOutSmootherThanWithTheIdentity)
{
    // A broad log-normal sample (0.35 decades around 20 ms). With the weight set by the
    // discrepancy principle both fits leave the same residual, n sigma^2, and of all non-negative
    // distributions that leave it, the smoothness penalty's has the least ||L f||^2: less than the
    // identity's, whose distribution is another of them.
    std::vector<std::pair<double, double>> components;
    double sum = 0.0;
    for (int i = 0; i < 60; ++i) {
        const double log_t = std::log10(0.02) + 0.35 * (i - 29.5) / 10.0;
        const double amplitude = std::exp(-0.5 * std::pow((log_t - std::log10(0.02)) / 0.35, 2));
        components.emplace_back(amplitude, std::pow(10.0, log_t));
        sum += amplitude;
    }
    for (auto &c : components) c.first /= sum;
    const Measurement m = decay(even_times(2048, 0.2e-3), components, 2e-3, 22);
    auto roughness = [](const Inversion &inv) { return (second_differences(inv.distribution.rows()) * inv.distribution.col(0)).squaredNorm(); };
    Settings s;
    s.rule = WeightRule::Discrepancy;
    s.sigma = 2.1e-3;
    const Inversion plain = invert(m, s, compress_kernel(m, s));
    s.smooth = true;
    const Inversion smooth = invert(m, s, compress_kernel(m, s));
    EXPECT_NEAR(plain.residual_rms / 2.1e-3, 1.0, 1e-4);
    EXPECT_NEAR(smooth.residual_rms / 2.1e-3, 1.0, 1e-4);
    EXPECT_LT(roughness(smooth), roughness(plain));
    EXPECT_NEAR(smooth.numbers.total, 1.0, 0.02);
    ASSERT_FALSE(smooth.numbers.peaks.empty());
    const Peak &main = *std::max_element(smooth.numbers.peaks.begin(), smooth.numbers.peaks.end(),
                                         [](const Peak &a, const Peak &b) { return a.fraction < b.fraction; });
    EXPECT_NEAR(std::log10(main.position[0] / 0.02), 0.0, 0.05);
    EXPECT_NEAR(main.width[0], 0.35, 0.05);
}

}  // namespace
}  // namespace relaxdist
