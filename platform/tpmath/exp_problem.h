// The least-squares problem of one ExpFit in separable form, and the one pass over the data that
// every optimiser works from.
//
// Parameters are kept in B's layout throughout: p[0] the constant term (0 when the model has
// none), p[2i-1] and p[2i] amplitude and rate of exponential i. For fixed rates the model is linear
// in the constant and the amplitudes (the linear parameters); the rates are the nonlinear ones. A
// parameter whose two bounds are equal is held at that value and is neither.
//
// The pass computes, at given parameters, the inner products of the columns
//   1 (when the constant is fitted), exp(-k_i x) (for each fitted amplitude),
//   x exp(-k_i x) (for each fitted rate, when derivatives are asked for), and the residual
//   r = y - model,
// over all points: their Gram matrix. The sum of squares, the best linear parameters for the
// rates, the gradient and the Gauss-Newton matrix of the rates, and the covariance matrix all
// follow from it without touching the data again, so a fit costs one pass per trial point
// whatever the number of points.
#ifndef TESSORA_TPMATH_EXP_PROBLEM_H
#define TESSORA_TPMATH_EXP_PROBLEM_H

#include <cstddef>
#include <memory>
#include <vector>

namespace tpmath {

struct Bound {
    double lo, hi;
    bool held() const { return lo == hi; }
};

// The Gram matrix of the pass's columns; column indices as ExpProblem hands them out.
struct Moments {
    int size = 0;
    std::vector<double> m;  // size x size, row-major, symmetric
    double at(int a, int b) const { return m[static_cast<std::size_t>(a) * size + b]; }
    double &at(int a, int b) { return m[static_cast<std::size_t>(a) * size + b]; }
    bool finite() const;
};

class ExpProblem {
public:
    // bounds[b] for b = 0..2*nexp; bounds[0] is used only when the model has a constant term.
    ExpProblem(const double *x, const double *y, std::size_t points, int nexp, bool constant,
               const std::vector<Bound> &bounds);
    ExpProblem(ExpProblem &&) = default;  // a thinned problem's points move with it
    ExpProblem(const ExpProblem &) = delete;
    ExpProblem &operator=(const ExpProblem &) = delete;

    std::size_t points() const { return n_; }
    int exponentials() const { return nexp_; }
    bool has_constant() const { return constant_; }
    const double *x() const { return x_; }
    const double *y() const { return y_; }
    const Bound &bound(int b) const { return bounds_[b]; }
    double largest_abs_y() const { return largest_abs_y_; }
    double smallest_x() const { return x_lo_; }
    double largest_x() const { return x_hi_; }
    // The sum of squares that the rounding of the residuals alone accounts for: differences below
    // it mean nothing.
    double rounding_floor() const;

    // B indices of the fitted linear parameters (constant first, then amplitudes) and of the
    // fitted rates, in B order.
    const std::vector<int> &linear() const { return linear_; }
    const std::vector<int> &rates() const { return rates_; }
    int fitted_count() const { return static_cast<int>(linear_.size() + rates_.size()); }

    // Column indices in the Gram matrix: linear parameter j of linear() is column j; the
    // derivative column of rate j of rates() is linear().size() + j; the residual is last.
    int derivative_column(int j) const { return static_cast<int>(linear_.size()) + j; }
    int residual_column(bool derivatives) const
    {
        return static_cast<int>(linear_.size() + (derivatives ? rates_.size() : 0));
    }

    // A problem on max_points of the points (all when there are no more), spread evenly over the
    // index range with the first and the last included; it holds its own copy of them.
    ExpProblem thinned(std::size_t max_points) const;

    // For a problem of more than kScreenAbove points, the same problem thinned to kScreenPoints:
    // cheap to evaluate, it shows whether a trial point is clearly worse before a pass over all
    // points is spent on it, and it is where the global searches run. Null for smaller problems.
    const ExpProblem *screen() const { return screen_.get(); }
    static constexpr std::size_t kScreenPoints = 512;
    static constexpr std::size_t kScreenAbove = 4 * kScreenPoints;

    // The pass at p (B layout): the Gram matrix of the columns above.
    void moments(const double *p, bool derivatives, Moments &out) const;

private:
    void measure();  // largest |y| and the X range

    const double *x_;
    const double *y_;
    std::size_t n_;
    int nexp_;
    bool constant_;
    std::vector<Bound> bounds_;
    std::vector<int> linear_, rates_;
    double largest_abs_y_ = 0.0;
    double x_lo_ = 0.0, x_hi_ = 0.0;
    std::vector<double> own_x_, own_y_;  // the points of a thinned problem
    std::unique_ptr<ExpProblem> screen_;
};

}  // namespace tpmath

#endif
