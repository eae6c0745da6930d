// Cholesky solves with a ridge for singular systems, and the box-constrained quadratic program of
// the linear parameters.
#include "small_systems.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tpmath {
namespace {

// First ridge tried on the unit-diagonal matrix, and the factor between tries.
constexpr double kFirstRidge = 1e-14;
constexpr double kRidgeGrowth = 100.0;

// An array of a small solve: on the stack for the systems of a fit (a constant and up to ten
// exponentials, 11 x 11), from the heap only for larger ones. A grid search solves a thousand
// and more of these, so that reaching kept per-thread arrays and resizing them weighed as much
// as the arithmetic.
template <typename T>
class SmallArray {
public:
    explicit SmallArray(std::size_t n)
    {
        if (n > kOnStack) heap_.resize(n);
        data_ = n > kOnStack ? heap_.data() : stack_;
    }
    SmallArray(const SmallArray &) = delete;
    SmallArray &operator=(const SmallArray &) = delete;
    T *data() { return data_; }
    T &operator[](std::size_t i) { return data_[i]; }

private:
    static constexpr std::size_t kOnStack = 144;
    T stack_[kOnStack];
    std::vector<T> heap_;
    T *data_;
};

}  // namespace

namespace {

// The two halves of cholesky_solve: the factorisation in place, and the two triangular solves.
// Written once for any order; the orders of most systems here (up to four: a constant and three
// exponentials) are compiled each on its own, their loops unrolled: the same operations in the
// same order, without a loop's branches at every step of so short a loop.
template <std::size_t Order>
bool factor_of_order(std::size_t order, double *a)
{
    const std::size_t n = Order ? Order : order;
    // Column by column: the column less its products with the columns before (one sum per row,
    // in column order, subtracted at once), then divided through by the pivot's root as a product
    // with its reciprocal, the pivot itself included.
#pragma GCC unroll 4
    for (std::size_t j = 0; j < n; ++j) {
        double *row_j = a + j * n;
        if (j > 0)
#pragma GCC unroll 4
            for (std::size_t i = j; i < n; ++i) {
                double *row_i = a + i * n;
                double sum = 0.0;
#pragma GCC unroll 4
                for (std::size_t c = 0; c < j; ++c) sum += row_j[c] * row_i[c];
                row_i[j] += -1.0 * sum;
            }
        const double pivot = row_j[j];
        if (pivot <= 0.0) return false;
        const double reciprocal = 1.0 / std::sqrt(pivot);
#pragma GCC unroll 4
        for (std::size_t i = j; i < n; ++i) a[i * n + j] *= reciprocal;
    }
    return true;
}

template <std::size_t Order>
void substitute_of_order(std::size_t order, const double *a, const double *b, double *x)
{
    const std::size_t n = Order ? Order : order;
    // L c = b forward, then L' x = c backward, each row's products subtracted one by one.
#pragma GCC unroll 4
    for (std::size_t i = 0; i < n; ++i) {
        double v = b[i];
#pragma GCC unroll 4
        for (std::size_t c = 0; c < i; ++c) v -= a[i * n + c] * x[c];
        x[i] = v / a[i * n + i];
    }
#pragma GCC unroll 4
    for (std::size_t back = 1; back <= n; ++back) {
        const std::size_t i = n - back;
        double v = x[i];
#pragma GCC unroll 4
        for (std::size_t r = i + 1; r < n; ++r) v -= a[r * n + i] * x[r];
        x[i] = v / a[i * n + i];
    }
}

bool cholesky_factor(std::size_t n, double *a)
{
    switch (n) {
    case 1: return factor_of_order<1>(n, a);
    case 2: return factor_of_order<2>(n, a);
    case 3: return factor_of_order<3>(n, a);
    case 4: return factor_of_order<4>(n, a);
    default: return factor_of_order<0>(n, a);
    }
}

void cholesky_substitute(std::size_t n, const double *a, const double *b, double *x)
{
    switch (n) {
    case 1: return substitute_of_order<1>(n, a, b, x);
    case 2: return substitute_of_order<2>(n, a, b, x);
    case 3: return substitute_of_order<3>(n, a, b, x);
    case 4: return substitute_of_order<4>(n, a, b, x);
    default: return substitute_of_order<0>(n, a, b, x);
    }
}

}  // namespace

bool cholesky_solve(int k, double *a, const double *b, double *x)
{
    const std::size_t n = static_cast<std::size_t>(k);
    if (!cholesky_factor(n, a)) return false;
    cholesky_substitute(n, a, b, x);
    return true;
}

bool solve_semidefinite(int m, const double *A, const double *b, double *x)
{
    return solve_semidefinite_columns(m, A, 1, b, x);
}

namespace {

// Compiled for the orders up to four on their own, as the Cholesky solves are.
template <std::size_t Order>
bool semidefinite_of_order(std::size_t order, const double *A, std::size_t cols, const double *B, double *X)
{
    const std::size_t mm = Order ? Order : order;
    const int m = static_cast<int>(mm);
    // Each element read is written first here.
    SmallArray<double> scale(mm), work(mm * mm), rhs(mm), sol(mm);
    SmallArray<int> used(mm);
    SmallArray<char> pending(cols);
    int k = 0;
#pragma GCC unroll 4
    for (int i = 0; i < m; ++i) {
        const double diag = A[i * mm + i];
        if (!std::isfinite(diag)) {
            std::fill(X, X + mm * cols, 0.0);
            return false;
        }
        if (diag > 0.0) {
            scale[i] = 1.0 / std::sqrt(diag);
            used[k++] = i;
        }
    }
    std::fill(X, X + mm * cols, 0.0);
    if (k == 0) return true;
    std::fill(pending.data(), pending.data() + cols, 1);
    std::size_t left = cols;
    const std::size_t kk = static_cast<std::size_t>(k);
    for (double ridge = 0.0; ridge <= 1.0; ridge = ridge == 0.0 ? kFirstRidge : ridge * kRidgeGrowth) {
        for (int a = 0; a < k; ++a) {
            const int i = used[a];
            for (int c = 0; c < k; ++c) {
                const int j = used[c];
                work[a * kk + c] = A[i * mm + j] * scale[i] * scale[j];
            }
            work[a * kk + a] += ridge;
        }
        if (!cholesky_factor(kk, work.data())) continue;
        for (std::size_t col = 0; col < cols; ++col) {
            if (!pending[col]) continue;
            for (int a = 0; a < k; ++a) rhs[a] = B[used[a] * cols + col] * scale[used[a]];
            cholesky_substitute(kk, work.data(), rhs.data(), sol.data());
            bool finite = true;
            for (int a = 0; a < k; ++a) finite = finite && std::isfinite(sol[a]);
            if (!finite) continue;
            for (int a = 0; a < k; ++a) X[used[a] * cols + col] = sol[a] * scale[used[a]];
            pending[col] = 0;
            --left;
        }
        if (left == 0) return true;
    }
    return false;
}

}  // namespace

bool solve_semidefinite_columns(int m, const double *A, int count, const double *B, double *X)
{
    if (m <= 0 || count <= 0) return true;
    const std::size_t mm = static_cast<std::size_t>(m), cols = static_cast<std::size_t>(count);
    switch (mm) {
    case 1: return semidefinite_of_order<1>(mm, A, cols, B, X);
    case 2: return semidefinite_of_order<2>(mm, A, cols, B, X);
    case 3: return semidefinite_of_order<3>(mm, A, cols, B, X);
    case 4: return semidefinite_of_order<4>(mm, A, cols, B, X);
    default: return semidefinite_of_order<0>(mm, A, cols, B, X);
    }
}

namespace {

// Compiled for the orders up to four on their own, as the Cholesky solves are.
template <std::size_t Order>
void box_qp_of_order(std::size_t order, const double *G, const double *g, const double *lo, const double *hi,
                     double *d, char *on_bound)
{
    const std::size_t mm = Order ? Order : order;
    const int m = static_cast<int>(mm);
    // Filled anew each round, each element written before it is read.
    SmallArray<int> free_set(mm);
    SmallArray<double> Gf(mm * mm), rhs(mm), z(mm);
    // Each round either reaches the minimum over the free variables or fixes one more at a bound;
    // releasing a variable only happens at such a minimum. The cap guards against cycling in the
    // last digits.
    const int max_rounds = 4 * m + 10;
    for (int round = 0; round < max_rounds; ++round) {
        int k = 0;
        for (int j = 0; j < m; ++j)
            if (!on_bound[j]) free_set[k++] = j;
        for (int a = 0; a < k; ++a) {
            const int i = free_set[a];
            double v = g[i];
            for (int j = 0; j < m; ++j)
                if (on_bound[j]) v -= G[i * mm + j] * d[j];
            rhs[a] = v;
            for (int c = 0; c < k; ++c) Gf[a * k + c] = G[i * mm + free_set[c]];
        }
        if (k > 0 && !solve_semidefinite(k, Gf.data(), rhs.data(), z.data())) return;

        // Walk from d towards the minimum over the free variables as far as the bounds allow.
        double step = 1.0;
        int blocking = -1;
        bool blocking_low = false;
        for (int a = 0; a < k; ++a) {
            const int j = free_set[a];
            const double move = z[a] - d[j];
            if (z[a] < lo[j] && move < 0.0) {
                const double s = (lo[j] - d[j]) / move;
                if (s < step) step = s, blocking = j, blocking_low = true;
            } else if (z[a] > hi[j] && move > 0.0) {
                const double s = (hi[j] - d[j]) / move;
                if (s < step) step = s, blocking = j, blocking_low = false;
            }
        }
        step = std::max(step, 0.0);
        for (int a = 0; a < k; ++a) {
            const int j = free_set[a];
            d[j] = blocking < 0 ? z[a] : d[j] + step * (z[a] - d[j]);
            d[j] = std::clamp(d[j], lo[j], hi[j]);
        }
        if (blocking >= 0) {
            d[blocking] = blocking_low ? lo[blocking] : hi[blocking];
            on_bound[blocking] = 1;
            continue;
        }

        // At the minimum over the free variables: release the held variable whose bound most
        // hinders a further decrease, if any does.
        // A pull within rounding of the right-hand side is no reason to move.
        if (std::find(on_bound, on_bound + m, 1) == on_bound + m) return;  // none held: nothing to release
        double threshold = 0.0;
        for (int j = 0; j < m; ++j)
            if (G[j * mm + j] > 0.0)
                threshold = std::max(threshold, std::fabs(g[j]) / std::sqrt(G[j * mm + j]));
        threshold *= 1e-12;
        int release = -1;
        double worst = threshold;
        for (int j = 0; j < m; ++j) {
            if (!on_bound[j] || lo[j] == hi[j] || !(G[j * mm + j] > 0.0)) continue;
            double w = -g[j];  // gradient of the objective at d
            for (int i = 0; i < m; ++i) w += G[j * mm + i] * d[i];
            const double pull = (d[j] == lo[j] ? -w : w) / std::sqrt(G[j * mm + j]);
            if (pull > worst) worst = pull, release = j;
        }
        if (release < 0) return;
        on_bound[release] = 0;
    }
}

}  // namespace

void solve_box_qp(int m, const double *G, const double *g, const double *lo, const double *hi, double *d,
                  char *on_bound)
{
    std::fill(d, d + m, 0.0);
    std::fill(on_bound, on_bound + m, 0);
    if (m <= 0) return;
    const std::size_t mm = static_cast<std::size_t>(m);
    switch (mm) {
    case 1: return box_qp_of_order<1>(mm, G, g, lo, hi, d, on_bound);
    case 2: return box_qp_of_order<2>(mm, G, g, lo, hi, d, on_bound);
    case 3: return box_qp_of_order<3>(mm, G, g, lo, hi, d, on_bound);
    case 4: return box_qp_of_order<4>(mm, G, g, lo, hi, d, on_bound);
    default: return box_qp_of_order<0>(mm, G, g, lo, hi, d, on_bound);
    }
}

}  // namespace tpmath
