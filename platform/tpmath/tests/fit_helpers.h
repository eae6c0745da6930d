// Runs ExpFit on plain data for the library's tests and reports how far the result lies from a
// known answer.
#ifndef TESSORA_TPMATH_FIT_HELPERS_H
#define TESSORA_TPMATH_FIT_HELPERS_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tpmath/tpmath.h"

namespace fit_helpers {

struct Result {
    std::vector<double> b;  // B[0..2*nexp]
    int status;
};

constexpr double kFree = std::numeric_limits<double>::infinity();

// Fits with the given algorithm; bounds[i] = {lo, hi} for B[i] (empty: all free).
inline Result fit(const std::vector<double> &x, const std::vector<double> &y, int nexp, bool constant,
                  const std::vector<double> &start, TOptAlgo algo, int max_iter = 1000, double tol = 1e-20,
                  const std::vector<std::pair<double, double>> &bounds = {})
{
    const int n = static_cast<int>(x.size());
    PVector X = nullptr, Y = nullptr, B = nullptr;
    PMatrix V = nullptr;
    DimVector(&X, n - 1);
    DimVector(&Y, n - 1);
    DimVector(&B, 20);
    DimMatrix(&V, 20, 20);
    std::copy(x.begin(), x.end(), X);
    std::copy(y.begin(), y.end(), Y);
    std::copy(start.begin(), start.end(), B);
    for (int i = 0; i <= 2 * nexp; ++i) {
        const auto b = i < static_cast<int>(bounds.size()) ? bounds[i] : std::make_pair(-kFree, kFree);
        SetParamBounds(static_cast<unsigned char>(i), b.first, b.second);
    }
    SetOptAlgo(algo);
    ExpFit(X, Y, 0, n - 1, nexp, constant, max_iter, tol, B, V);
    Result r{std::vector<double>(B, B + 2 * nexp + 1), MathErr()};
    DelVector(&X, n - 1);
    DelVector(&Y, n - 1);
    DelVector(&B, 20);
    DelMatrix(&V, 20, 20);
    SetOptAlgo(NL_MARQ);
    return r;
}

// Exponentials come out in any order; sorts the (amplitude, rate) pairs by rate.
inline std::vector<double> sorted_by_rate(std::vector<double> b)
{
    std::vector<std::pair<double, double>> pairs;
    for (std::size_t i = 1; i + 1 < b.size(); i += 2) pairs.push_back({b[i + 1], b[i]});
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        b[2 * k + 1] = pairs[k].second;
        b[2 * k + 2] = pairs[k].first;
    }
    return b;
}

// Largest relative difference over B[first..], both sorted by rate.
inline double worst_relative_error(const std::vector<double> &got, const std::vector<double> &want,
                                   int first = 1)
{
    const auto g = sorted_by_rate(got), w = sorted_by_rate(want);
    double worst = 0.0;
    for (std::size_t i = first; i < w.size(); ++i) {
        const double scale = w[i] != 0.0 ? std::fabs(w[i]) : 1.0;
        worst = std::max(worst, std::fabs(g[i] - w[i]) / scale);
    }
    return worst;
}

inline double rss(const std::vector<double> &x, const std::vector<double> &y, const std::vector<double> &b,
                  bool constant)
{
    double s = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        double f = constant ? b[0] : 0.0;
        for (std::size_t i = 1; i + 1 < b.size(); i += 2) f += b[i] * std::exp(-b[i + 1] * x[k]);
        s += (f - y[k]) * (f - y[k]);
    }
    return s;
}

}  // namespace fit_helpers

#endif
