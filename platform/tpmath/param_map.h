// Changes of variable that keep every fitted parameter inside its bounds while the optimisers
// move freely.
//
// LocalMap serves the local optimisers (Marquardt, simplex, BFGS). Each parameter p in [lo, hi]
// is written as p = L(u0 + d*w): L is the logistic curve stretched over [lo, hi] (an exponential
// when one side is open, the identity when both are), so no value of w leaves the bounds, and
// near a bound the change of variable is logarithmic, which suits rates and amplitudes that span
// decades. u0 and d are chosen so that w = 0 is the starting point and one unit of w changes p by
// about its own size there; this puts all parameters on one footing for the optimisers.
//
// GlobalBox serves the two global searches (annealing, genetic). They search a finite box, and
// each parameter is written as p = s * sinh(v) with v in [asinh(lo/s), asinh(hi/s)]: linear within
// s of zero, logarithmic beyond, which lets a uniform search in v reach every decade of p alike.
#ifndef TESSORA_TPMATH_PARAM_MAP_H
#define TESSORA_TPMATH_PARAM_MAP_H

#include <vector>

namespace tpmath {

// Moves each start value strictly inside its bounds (values on or beyond a bound, or not finite,
// are put a small distance inside), as the changes of variable need.
void move_inside(std::vector<double> &p, const std::vector<double> &lo, const std::vector<double> &hi);

// A size for each parameter: its own magnitude, or a thousandth of the largest one (or 1) for a
// parameter that starts at zero.
std::vector<double> typical_sizes(const std::vector<double> &p);

class LocalMap {
public:
    // p0 must be inside the bounds (see move_inside).
    LocalMap(const std::vector<double> &lo, const std::vector<double> &hi, const std::vector<double> &p0);

    std::size_t size() const { return lo_.size(); }
    double to_p(std::size_t j, double w) const;
    double dp_dw(std::size_t j, double w) const;
    double to_w(std::size_t j, double p) const;
    void to_p(const double *w, double *p) const;

private:
    double stretch(std::size_t j, double u) const;        // L
    double stretch_slope(std::size_t j, double u) const;  // dL/du
    double unstretch(std::size_t j, double p) const;      // L^-1

    std::vector<double> lo_, hi_, u0_, d_;
};

class GlobalBox {
public:
    // lo and hi finite, scale[j] > 0 the size below which parameter j is searched linearly.
    GlobalBox(const std::vector<double> &lo, const std::vector<double> &hi, const std::vector<double> &scale);

    std::size_t size() const { return s_.size(); }
    double lower(std::size_t j) const { return vlo_[j]; }
    double upper(std::size_t j) const { return vhi_[j]; }
    double to_p(std::size_t j, double v) const;
    double to_v(std::size_t j, double p) const;
    void to_p(const double *v, double *p) const;

private:
    std::vector<double> s_, vlo_, vhi_, plo_, phi_;
};

}  // namespace tpmath

#endif
