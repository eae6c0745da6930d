// Residuals, Jacobian and sum of squares of the sum-of-exponentials model.
#include "exp_model.h"

#include <algorithm>
#include <cmath>

namespace tpmath {

// full_ holds 2*nexp+1 values in B layout: index 0 is the constant, 2i+1 and 2i+2 the amplitude
// and rate of the i-th exponential counted from 0, so nexp=2 gives five entries.
ExpModel::ExpModel(const double *x, const double *y, std::size_t points, int nexp, bool cons_term)
    : x_(x), y_(y), n_(points), nexp_(nexp), cons_(cons_term), full_(2 * nexp + 1, 0.0)
{
}

void ExpModel::add_fitted(int b_index, double lo, double hi)
{
    // The order of add_fitted calls fixes the order of p, the gradient and the Jacobian columns.
    fitted_.push_back(b_index);
    lo_.push_back(lo);
    hi_.push_back(hi);
}

void ExpModel::set_fitted(const double *p)
{
    for (std::size_t j = 0; j < fitted_.size(); ++j) full_[fitted_[j]] = p[j];
}

std::vector<double> ExpModel::fitted_values() const
{
    std::vector<double> p(fitted_.size());
    for (std::size_t j = 0; j < fitted_.size(); ++j) p[j] = full_[fitted_[j]];
    return p;
}

void ExpModel::evaluate_exponentials(const double *p)
{
    set_fitted(p);
    // The exponentials are recomputed only when some rate differs from those cached in exps_at_,
    // so a step that changes just amplitudes or the constant reuses exps_.
    bool same = exps_at_.size() == static_cast<std::size_t>(nexp_);
    for (int i = 0; same && i < nexp_; ++i) same = exps_at_[i] == full_[2 * i + 2];
    if (same) return;
    exps_.resize(n_ * nexp_);
    for (std::size_t k = 0; k < n_; ++k) {
        // exps_ is row-major, n_ rows of nexp_ values: exps_[k*nexp_+i] belongs to point k and
        // exponential i.
        for (int i = 0; i < nexp_; ++i) exps_[k * nexp_ + i] = std::exp(-full_[2 * i + 2] * x_[k]);
    }
    exps_at_.resize(nexp_);
    for (int i = 0; i < nexp_; ++i) exps_at_[i] = full_[2 * i + 2];
}

void ExpModel::residuals(const double *p, double *r)
{
    evaluate_exponentials(p);
    const double c = cons_ ? full_[0] : 0.0;
    for (std::size_t k = 0; k < n_; ++k) {
        double f = c;
        const double *e = &exps_[k * nexp_];
        for (int i = 0; i < nexp_; ++i) f += full_[2 * i + 1] * e[i];
        const double rk = f - y_[k];
        r[k] = std::isfinite(rk) ? rk : kResidualPenalty;
    }
}

void ExpModel::jacobian(const double *p, double *J)
{
    evaluate_exponentials(p);
    const std::size_t m = fitted_.size();
    for (std::size_t k = 0; k < n_; ++k) {
        const double *e = &exps_[k * nexp_];
        double *row = J + k * m;
        for (std::size_t j = 0; j < m; ++j) {
            const int b = fitted_[j];
            double d;
            // The derivative is chosen by B index: 0 gives 1, odd b=2i+1 gives e[i], and even
            // b=2i+2 gives -amplitude*x*e[i]; b=4, for example, reads amplitude full_[3] and e[1].
            if (b == 0) {
                d = 1.0;
            } else if (b % 2 == 1) {
                d = e[(b - 1) / 2];  // d/d amplitude
            } else {
                d = -full_[b - 1] * x_[k] * e[b / 2 - 1];  // d/d rate
            }
            // A derivative that is not finite becomes 0, so that exponential gives no direction
            // for the step.
            row[j] = std::isfinite(d) ? d : 0.0;
        }
    }
}

double ExpModel::sum_of_squares(const double *p, double *grad)
{
    evaluate_exponentials(p);
    const std::size_t m = fitted_.size();
    // The gradient is zeroed here and then accumulated over the points as the sum of 2*r*dr/dp.
    if (grad) std::fill(grad, grad + m, 0.0);
    const double c = cons_ ? full_[0] : 0.0;
    double ssr = 0.0;
    for (std::size_t k = 0; k < n_; ++k) {
        const double *e = &exps_[k * nexp_];
        double f = c;
        for (int i = 0; i < nexp_; ++i) f += full_[2 * i + 1] * e[i];
        const double r = f - y_[k];
        ssr += r * r;
        if (grad) {
            for (std::size_t j = 0; j < m; ++j) {
                const int b = fitted_[j];
                double d;
                if (b == 0)
                    d = 1.0;
                else if (b % 2 == 1)
                    d = e[(b - 1) / 2];
                else
                    d = -full_[b - 1] * x_[k] * e[b / 2 - 1];
                grad[j] += 2.0 * r * d;
            }
        }
    }
    // Residuals are not replaced one by one here, so a single overflow spoils the whole sum; the
    // squared penalty is returned with a zero gradient.
    if (!std::isfinite(ssr)) {
        if (grad) std::fill(grad, grad + m, 0.0);
        return kResidualPenalty * kResidualPenalty;
    }
    if (grad) {
        for (std::size_t j = 0; j < m; ++j)
            if (!std::isfinite(grad[j])) grad[j] = 0.0;
    }
    return ssr;
}

}  // namespace tpmath
