// The small Cholesky solve of the fit's linear systems against GSL's: the same bits for every
// system, and the same refusal where a pivot is not positive; and the semidefinite solve of
// several right-hand sides against the scaled, ridged solve through GSL, column by column.
#include <gtest/gtest.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>

#include <algorithm>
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

// What solve_semidefinite promises for one right-hand side, written out with GSL: unknowns with a
// zero diagonal get 0, the rest are scaled to unit diagonal and solved with the smallest ridge
// (0, then 1e-14 growing a hundredfold up to 1) whose Cholesky solve succeeds with a finite
// solution.
struct RidgedSolve {
    std::vector<double> x;
    double ridge = 0.0;  // the ridge it took; above 1 when none helped
};

RidgedSolve ridged_gsl_solve(int m, const std::vector<double> &A, const std::vector<double> &b)
{
    std::vector<int> used;
    std::vector<double> scale(m), x(m, 0.0);
    for (int i = 0; i < m; ++i)
        if (A[i * m + i] > 0.0) {
            scale[i] = 1.0 / std::sqrt(A[i * m + i]);
            used.push_back(i);
        }
    const int k = static_cast<int>(used.size());
    if (k == 0) return {x, 0.0};
    for (double ridge = 0.0; ridge <= 1.0; ridge = ridge == 0.0 ? 1e-14 : ridge * 100.0) {
        std::vector<double> work(static_cast<std::size_t>(k) * k), rhs(k);
        for (int a = 0; a < k; ++a) {
            for (int c = 0; c < k; ++c) work[a * k + c] = A[used[a] * m + used[c]] * scale[used[a]] * scale[used[c]];
            work[a * k + a] += ridge;
            rhs[a] = b[used[a]] * scale[used[a]];
        }
        const GslSolve s = gsl_solve(k, work, rhs);
        bool finite = s.ok;
        for (double v : s.x) finite = finite && std::isfinite(v);
        if (!finite) continue;
        for (int a = 0; a < k; ++a) x[used[a]] = s.x[a] * scale[used[a]];
        return {x, ridge};
    }
    return {x, 2.0};
}

// Several right-hand sides share one factorisation, yet each column gets the bits of its own
// solve: with singular systems (a ridge needed), unknowns without effect (zero diagonal), and a
// column so large that only a larger ridge keeps its solution finite while the others need none.
TEST(SmallSystems, SemidefiniteColumnsHaveTheBitsOfEachColumnSolvedAlone)
{
    gsl_error_handler_t *previous = gsl_set_error_handler_off();
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int ridged = 0, mixed = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const int m = 1 + trial % 6, count = 1 + (trial / 6) % 4;
        std::vector<double> b0;
        std::vector<double> A = random_system(rng, m, b0);
        for (int i = 0; i < m; ++i)  // positive semidefinite, as the fit's systems are
            for (int j = 0; j < m; ++j)
                if (i != j && A[i * m + i] <= 0.0) A[i * m + j] = A[j * m + i] = 0.0;
        if (m > 1 && u(rng) < 0.1)  // an unknown without effect
            for (int j = 0; j < m; ++j) A[(m - 1) * m + j] = A[j * m + m - 1] = 0.0;
        std::vector<double> B(static_cast<std::size_t>(m) * count);
        for (int i = 0; i < m; ++i)
            for (int c = 0; c < count; ++c) B[i * count + c] = b0[i] * (1.0 + c) - 0.5 * c;
        if (count > 1 && trial % 5 == 0)
            for (int i = 0; i < m; ++i) B[i * count + count - 1] = 1e308 * (i % 2 ? -1.0 : 1.0);
        std::vector<double> X(B.size(), -1.0);
        tpmath::solve_semidefinite_columns(m, A.data(), count, B.data(), X.data());
        std::vector<double> ridges;
        for (int c = 0; c < count; ++c) {
            std::vector<double> b(m);
            for (int i = 0; i < m; ++i) b[i] = B[i * count + c];
            const RidgedSolve want = ridged_gsl_solve(m, A, b);
            ridges.push_back(want.ridge);
            std::vector<double> alone(m, -1.0);
            tpmath::solve_semidefinite(m, A.data(), b.data(), alone.data());
            for (int i = 0; i < m; ++i) {
                ASSERT_TRUE(same_bits(X[i * count + c], want.x[i]))
                    << "trial " << trial << ", column " << c << ", unknown " << i << " of " << m << ": "
                    << X[i * count + c] << " against " << want.x[i];
                ASSERT_TRUE(same_bits(alone[i], want.x[i])) << "trial " << trial << ", unknown " << i;
            }
        }
        ridged += *std::max_element(ridges.begin(), ridges.end()) > 0.0;
        mixed += *std::max_element(ridges.begin(), ridges.end()) > *std::min_element(ridges.begin(), ridges.end());
    }
    // Systems that needed a ridge were met, and systems whose columns needed different ridges.
    EXPECT_GT(ridged, 100);
    EXPECT_GT(mixed, 20);
    gsl_set_error_handler(previous);
}

}  // namespace
