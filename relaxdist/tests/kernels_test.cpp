// The kernels against their formulas, and the columns the inversion fits.
#include <cmath>

#include <gtest/gtest.h>

#include "kernels.h"

namespace relaxdist {
namespace {

// Each case gives a kernel name, a sample x, a grid value g and the expected value. For example,
// t2 at x = 0.05 and g = 0.1 gives exp(-0.5). For t1ir at x = T1 ln 2, 1 - 2 exp(-ln 2) gives 0.
// Each name must also come back unchanged from kernel_name.
TEST(Kernels, ValuesFollowTheirFormulas)
{
    struct Case {
        const char *name;
        double x, g, expected;
    };
    const Case cases[] = {
        {"t2", 0.05, 0.1, std::exp(-0.5)},
        {"t1ir", 0.0, 0.3, -1.0},                           // fully inverted at zero
        {"t1ir", 0.3 * std::log(2.0), 0.3, 0.0},            // the null at T1 ln 2
        {"t1sr", 0.0, 0.3, 0.0},
        {"t1sr", 0.6, 0.3, 1.0 - std::exp(-2.0)},
        {"d", 1e9, 2.3e-9, std::exp(-2.3)},                 // b in s/m^2, D in m^2/s
    };
    for (const Case &c : cases) {
        const auto spec = parse_kernel(c.name);
        ASSERT_TRUE(spec) << c.name;
        EXPECT_NEAR(kernel_value(spec->first, c.x, c.g), c.expected, 1e-15) << c.name;
        EXPECT_EQ(kernel_name(*spec), c.name);
    }
    // "d-t2" parses as a two-dimensional pair, "t2-t1" does not parse, and parsing is
    // case-sensitive.
    EXPECT_TRUE(parse_kernel("d-t2")->two_dimensional);
    EXPECT_FALSE(parse_kernel("t2-t1"));
    EXPECT_FALSE(parse_kernel("T2"));
}

// With an empty grid offset flag, two grid values give three columns: one per T1 and one extra
// column. Each row of the extra column equals extra_scale.
TEST(Kernels, InversionRecoveryColumnsAbsorbTheInversionFactor)
{
    const std::vector<double> x = {0.0, 0.1, 1.0}, grid = {0.2, 2.0};
    const ColumnSet set = fitted_columns(Kernel::T1InversionRecovery, x, grid, false);
    ASSERT_EQ(set.matrix.cols(), 3);
    ASSERT_EQ(set.extra.size(), 1u);
    for (int i = 0; i < 3; ++i) {
        // Each grid column is the negated decay. For example, x = 1.0 against T1 = 0.2 gives
        // -exp(-5).
        for (int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(set.matrix(i, j), -std::exp(-x[i] / grid[j]));
        EXPECT_DOUBLE_EQ(set.matrix(i, 2), set.extra_scale);
    }
    // M0 = 1 and g = 2 (beta = 2) give the formula 1 - 2 exp(-x/T1).
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(set.matrix(i, 2) / set.extra_scale + 2.0 * set.matrix(i, 0),
                    kernel_value(Kernel::T1InversionRecovery, x[i], grid[0]), 1e-15);
    // With the offset flag set, T2 on two grid values gives four columns. In row 1, columns 2 and
    // 3 are equal and opposite.
    const ColumnSet offset = fitted_columns(Kernel::T2, x, grid, true);
    ASSERT_EQ(offset.matrix.cols(), 4);
    EXPECT_DOUBLE_EQ(offset.matrix(1, 2), -offset.matrix(1, 3));
}

TEST(Kernels, GridsAreLogarithmicOverTheSampledRange)
{
    // Four points from 1e-3 to 1 come out one decade apart: 1e-3, 1e-2, 1e-1 and 1.
    const std::vector<double> g = log_grid(1e-3, 1.0, 4);
    ASSERT_EQ(g.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(std::log10(g[i]), -3.0 + static_cast<double>(i), 1e-12);
    // Here the expected range runs from the smallest positive time, 0.002, to ten times the
    // largest, 8.0. For diffusion on b up to 1e10, it runs from 1e-11 to 1e-8.
    const auto [low, high] = default_grid_range(Kernel::T2, {0.0, 0.002, 0.004, 0.8});
    EXPECT_DOUBLE_EQ(low, 0.002);
    EXPECT_DOUBLE_EQ(high, 8.0);
    const auto [dlow, dhigh] = default_grid_range(Kernel::Diffusion, {0.0, 1e8, 1e10});
    EXPECT_DOUBLE_EQ(dlow, 1e-11);
    EXPECT_DOUBLE_EQ(dhigh, 1e-8);
    // Samples with no positive value throw.
    EXPECT_THROW(default_grid_range(Kernel::T2, {0.0, 0.0}), std::invalid_argument);
}

}  // namespace
}  // namespace relaxdist
