// The least-squares problem of one ExpFit: the points, which parameters are fitted, their bounds,
// and the residuals, Jacobian and sum of squares of the exponential model.
//
// The optimisers see only the fitted parameters, in the order of B (constant term first when it
// is fitted, then amplitude and rate of each exponential). Parameters whose two bounds are equal
// are held at that value and are not handed to the optimisers.
#ifndef TESSORA_TPMATH_EXP_MODEL_H
#define TESSORA_TPMATH_EXP_MODEL_H

#include <cstddef>
#include <vector>

namespace tpmath {

class ExpModel {
public:
    ExpModel(const double *x, const double *y, std::size_t points, int nexp, bool cons_term);

    std::size_t points() const { return n_; }
    int exponentials() const { return nexp_; }
    bool has_constant() const { return cons_; }

    // Values of B[0..2*nexp] that the model uses: the fitted ones are written over them.
    std::vector<double> &full() { return full_; }
    const std::vector<double> &full() const { return full_; }

    // B indices of the fitted parameters, and their bounds.
    const std::vector<int> &fitted() const { return fitted_; }
    const std::vector<double> &lower() const { return lo_; }
    const std::vector<double> &upper() const { return hi_; }
    void add_fitted(int b_index, double lo, double hi);

    // Writes the fitted values p (one per fitted parameter) into full().
    void set_fitted(const double *p);
    std::vector<double> fitted_values() const;

    // r[k] = model(x[k]) - y[k] at p. A value that is not finite (an exponential that overflowed)
    // becomes a large finite penalty so that the optimisers reject the step.
    void residuals(const double *p, double *r);
    // J[k*m + j] = d model(x[k]) / d p[j], row-major with m = fitted().size().
    void jacobian(const double *p, double *J);
    // Sum of squared residuals at p, and its gradient when grad is not NULL.
    double sum_of_squares(const double *p, double *grad);

private:
    void evaluate_exponentials(const double *p);

    const double *x_;
    const double *y_;
    std::size_t n_;
    int nexp_;
    bool cons_;
    std::vector<double> full_;
    std::vector<int> fitted_;
    std::vector<double> lo_, hi_;
    // exp(-rate_i * x_k) for the rates last evaluated (exps_at_), reused while the rates are unchanged.
    std::vector<double> exps_;
    std::vector<double> exps_at_;
};

// The penalty that stands in for a residual that is not finite.
constexpr double kResidualPenalty = 1e100;

}  // namespace tpmath

#endif
