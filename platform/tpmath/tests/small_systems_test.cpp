// The small Cholesky solve of the fit's linear systems against GSL's: the same bits for every
// system, and the same refusal where a pivot is not positive.
#include <gtest/gtest.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "small_systems.h"

namespace {

struct GslSolve {
    bool ok = false;
    std::vector<double> x;
};

GslSolve gsl_solve(int k, std::vector<double> a, std::vector<double> b)
{
    GslSolve out;
    out.x.assign(k, 0.0);
    gsl_matrix_view L = gsl_matrix_view_array(a.data(), k, k);
    gsl_vector_view r = gsl_vector_view_array(b.data(), k);
    gsl_vector_view s = gsl_vector_view_array(out.x.data(), k);
    out.ok = gsl_linalg_cholesky_decomp1(&L.matrix) == GSL_SUCCESS &&
             gsl_linalg_cholesky_solve(&L.matrix, &r.vector, &s.vector) == GSL_SUCCESS;
    return out;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Gram matrices of decaying exponentials (with a constant column) as the global search forms them,
// scaled to unit diagonal and with a small ridge now and then, and plain random ones: well and
// badly conditioned, some not positive definite in working precision.
std::vector<double> random_system(std::mt19937_64 &rng, int k, std::vector<double> &b)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(k) * k);
    const int points = 8 + static_cast<int>(u(rng) * 60);
    std::vector<double> rates(k);
    for (double &r : rates) r = std::pow(10.0, -2.0 + 4.0 * u(rng));
    if (u(rng) < 0.3) rates[0] = 0.0;                   // the constant
    if (k > 1 && u(rng) < 0.1) rates[1] = rates[0];     // two equal columns: singular
    std::vector<double> columns(static_cast<std::size_t>(k) * points), y(points);
    for (int p = 0; p < points; ++p) {
        const double t = p / double(points - 1) * 20.0;
        for (int c = 0; c < k; ++c) columns[c * points + p] = std::exp(-rates[c] * t);
        y[p] = std::exp(-0.3 * t) + 0.01 * (u(rng) - 0.5);
    }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            double s = 0.0;
            for (int p = 0; p < points; ++p) s += columns[i * points + p] * columns[j * points + p];
            a[i * k + j] = s;
        }
    b.assign(k, 0.0);
    for (int i = 0; i < k; ++i)
        for (int p = 0; p < points; ++p) b[i] += columns[i * points + p] * y[p];
    std::vector<double> scale(k);
    for (int i = 0; i < k; ++i) scale[i] = 1.0 / std::sqrt(a[i * k + i]);
    const double ridge = u(rng) < 0.2 ? 1e-14 * std::pow(100.0, static_cast<int>(u(rng) * 4)) : 0.0;
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) a[i * k + j] *= scale[i] * scale[j];
        a[i * k + i] += ridge;
        b[i] *= scale[i];
    }
    if (u(rng) < 0.15)  // an unstructured symmetric matrix, often indefinite
        for (int i = 0; i < k; ++i)
            for (int j = 0; j <= i; ++j) a[i * k + j] = a[j * k + i] = u(rng) * 2.0 - (i == j ? 0.2 : 1.0);
    return a;
}

TEST(SmallSystems, CholeskySolveHasTheBitsOfGsl)
{
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    std::mt19937_64 rng(20261214);
    int solved = 0, refused = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const int k = 1 + trial % 11;
        std::vector<double> b;
        const std::vector<double> a = random_system(rng, k, b);
        const GslSolve expected = gsl_solve(k, a, b);
        std::vector<double> factor = a, x(k, 0.0);
        const bool ok = tpmath::cholesky_solve(k, factor.data(), b.data(), x.data());
        ASSERT_EQ(ok, expected.ok) << "trial " << trial << ", " << k << " unknowns";
        if (!ok) {
            ++refused;
            continue;
        }
        ++solved;
        for (int i = 0; i < k; ++i)
            ASSERT_TRUE(same_bits(x[i], expected.x[i]))
                << "trial " << trial << ", unknown " << i << " of " << k << ": " << x[i] << " against "
                << expected.x[i];
    }
    gsl_set_error_handler(previous);
    // Both kinds of system were met.
    EXPECT_GT(solved, 1000);
    EXPECT_GT(refused, 50);
}

}  // namespace
