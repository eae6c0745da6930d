// The separable least-squares problem and its pass over the data.
#include "exp_problem.h"

#include "pass_kernel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tpmath {
namespace {

// Points per block of the pass: the block's columns stay in the first-level cache while their
// inner products are formed, and each block's sums are added to the totals separately, which
// keeps the rounding of a sum over many points near that of a pairwise sum.
constexpr std::size_t kBlock = 256;

}  // namespace

bool Moments::finite() const
{
    for (double v : m)
        if (!std::isfinite(v)) return false;
    return true;
}

ExpProblem::ExpProblem(const double *x, const double *y, std::size_t points, int nexp, bool constant,
                       const std::vector<Bound> &bounds)
    : x_(x), y_(y), n_(points), nexp_(nexp), constant_(constant), bounds_(bounds)
{
    if (constant_ && !bounds_[0].held()) linear_.push_back(0);
    for (int i = 1; i <= nexp_; ++i)
        if (!bounds_[2 * i - 1].held()) linear_.push_back(2 * i - 1);
    for (int i = 1; i <= nexp_; ++i)
        if (!bounds_[2 * i].held()) rates_.push_back(2 * i);
    measure();
    if (n_ > kScreenAbove) screen_ = std::make_unique<ExpProblem>(thinned(kScreenPoints));
}

void ExpProblem::measure()
{
    largest_abs_y_ = 0.0;
    if (n_ == 0) return;
    double x_lo = x_[0], x_hi = x_[0];
    for (std::size_t k = 0; k < n_; ++k) {
        largest_abs_y_ = std::max(largest_abs_y_, std::fabs(y_[k]));
        x_lo = std::min(x_lo, x_[k]);
        x_hi = std::max(x_hi, x_[k]);
    }
    x_lo_ = x_lo;
    x_hi_ = x_hi;
}

ExpProblem ExpProblem::thinned(std::size_t max_points) const
{
    const std::size_t m = std::max<std::size_t>(2, std::min(max_points, n_));
    std::vector<double> xs(m), ys(m);
    for (std::size_t t = 0; t < m; ++t) {
        // Evenly over the index range, first and last point included.
        const std::size_t k = n_ <= m ? t : (t * (n_ - 1)) / (m - 1);
        xs[t] = x_[std::min(k, n_ - 1)];
        ys[t] = y_[std::min(k, n_ - 1)];
    }
    ExpProblem thin(nullptr, nullptr, 0, nexp_, constant_, bounds_);
    thin.own_x_ = std::move(xs);
    thin.own_y_ = std::move(ys);
    thin.x_ = thin.own_x_.data();
    thin.y_ = thin.own_y_.data();
    thin.n_ = m;
    thin.measure();
    return thin;
}

void ExpProblem::moments(const double *p, bool derivatives, Moments &out) const
{
    const int q = nexp_;
    const int nl = static_cast<int>(linear_.size());
    const int nd = derivatives ? static_cast<int>(rates_.size()) : 0;
    const int s = nl + nd + 1;
    out.size = s;
    out.m.assign(static_cast<std::size_t>(s) * s, 0.0);
    const double c = constant_ ? p[0] : 0.0;

    // The block's columns: exp(-k_i x) for every exponential, x exp(-k_i x) for the fitted rates,
    // and the residual. A null column stands for the column of ones.
    // Kept from pass to pass (a fit makes many), so that a pass allocates nothing; every element
    // a block reads it has written first.
    struct Workspace {
        std::vector<double> scratch;
        std::vector<const double *> column;
        std::vector<double> block_sums;
        std::vector<double *> derivative_of;
    };
    thread_local Workspace workspace;
    auto &[scratch, column, block_sums, derivative_of] = workspace;
    scratch.resize(static_cast<std::size_t>(q + nd + 1) * kBlock);
    column.resize(s);
    block_sums.resize(static_cast<std::size_t>(s) * s);
    double *e = scratch.data();
    double *d = e + static_cast<std::size_t>(q) * kBlock;
    double *r = d + static_cast<std::size_t>(nd) * kBlock;
    for (int j = 0; j < nl; ++j)
        column[j] = linear_[j] == 0 ? nullptr : e + static_cast<std::size_t>((linear_[j] - 1) / 2) * kBlock;
    for (int j = 0; j < nd; ++j) column[nl + j] = d + static_cast<std::size_t>(j) * kBlock;
    column[s - 1] = r;
    const PassKernel &kernel = pass_kernel();

    // The derivative column of each exponential, formed in the same sweep as its exponentials
    // (null where its rate is held or no derivatives are asked for).
    derivative_of.assign(q, nullptr);
    for (int j = 0; j < nd; ++j) derivative_of[rates_[j] / 2 - 1] = d + static_cast<std::size_t>(j) * kBlock;
    // The column of ones: its inner product with a column is the column's sum, to the bit (each
    // product by 1 is exact).
    static const std::vector<double> ones(kBlock, 1.0);

    for (std::size_t start = 0; start < n_; start += kBlock) {
        const std::size_t len = std::min(kBlock, n_ - start);
        const double *xb = x_ + start;
        const double *yb = y_ + start;
        kernel.difference(yb, c, r, len);
        for (int i = 0; i < q; ++i) {
            double *ei = e + static_cast<std::size_t>(i) * kBlock;
            const double rate = p[2 * i + 2], amplitude = p[2 * i + 1];
            kernel.exponential_column(xb, rate, amplitude, ei, r, derivative_of[i], len);
        }
        // Row by row, the inner products of a column with itself and the columns after it.
        for (int a = 0; a < s; ++a) {
            double *row = block_sums.data() + static_cast<std::size_t>(a) * s;
            if (column[a])
                kernel.dots(column[a], column.data() + a, static_cast<std::size_t>(s - a), len, row + a);
            else {
                row[a] = static_cast<double>(len);
                kernel.dots(ones.data(), column.data() + a + 1, static_cast<std::size_t>(s - a - 1), len, row + a + 1);
            }
        }
        for (int a = 0; a < s; ++a)
            for (int b = a; b < s; ++b) out.at(a, b) += block_sums[static_cast<std::size_t>(a) * s + b];
    }
    for (int a = 0; a < s; ++a)
        for (int b = 0; b < a; ++b) out.at(a, b) = out.at(b, a);
}

double ExpProblem::rounding_floor() const
{
    const double residual_rounding = 4.0 * DBL_EPSILON * largest_abs_y_;
    return static_cast<double>(n_) * residual_rounding * residual_rounding;
}

}  // namespace tpmath
