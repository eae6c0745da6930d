// ExpFit's contract: bounds honoured by every optimiser, iteration limit, tolerance, fixed seeds,
// the named optimisers never behind the separable Marquardt fit, the constant term, the covariance
// matrix, and refusals that touch nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fit_helpers.h"
#include "optimisers.h"

using fit_helpers::fit;

namespace {

const TOptAlgo kAll[] = {NL_MARQ, NL_SIMP, NL_BFGS, NL_SA, NL_GA};

// 0.6 exp(-2 x) + 0.4 exp(-9 x) on 30 points of [0, 1].
struct TwoExp {
    std::vector<double> x, y;
    TwoExp()
    {
        for (int k = 0; k < 30; ++k) {
            x.push_back(k / 29.0);
            y.push_back(0.6 * std::exp(-2 * x.back()) + 0.4 * std::exp(-9 * x.back()));
        }
    }
};

TEST(ExpFit, EveryAlgorithmFindsAnInteriorOptimum)
{
    const TwoExp d;
    const std::vector<double> truth{0, 0.6, 2, 0.4, 9};
    const std::vector<std::pair<double, double>> box{{0, 100}, {0, 100}, {0, 1e6}, {0, 100}, {0, 1e6}};
    for (TOptAlgo a : kAll) {
        const auto r = fit(d.x, d.y, 2, false, {0, 0.5, 3, 0.5, 2.4}, a, 1000, 1e-20, box);
        EXPECT_LE(fit_helpers::worst_relative_error(r.b, truth), 1e-4) << int(a);
    }
}

TEST(ExpFit, EveryAlgorithmStaysInsideTheBounds)
{
    // Both rates may not exceed 5, so the fast component (rate 9) cannot be fitted: the fit must
    // end on or inside the walls, better than where it started, with one rate pressed to its wall.
    const TwoExp d;
    const std::vector<std::pair<double, double>> box{{0, 100}, {0, 100}, {0, 5}, {0, 100}, {0, 5}};
    const std::vector<double> start{0, 0.4, 3, 0.5, 4};
    for (TOptAlgo a : kAll) {
        const auto r = fit(d.x, d.y, 2, false, start, a, 1000, 1e-20, box);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_GE(r.b[i], box[i].first) << int(a) << " B[" << i << "]";
            EXPECT_LE(r.b[i], box[i].second) << int(a) << " B[" << i << "]";
        }
        EXPECT_LT(fit_helpers::rss(d.x, d.y, r.b, false), fit_helpers::rss(d.x, d.y, start, false)) << int(a);
        EXPECT_NEAR(std::max(r.b[2], r.b[4]), 5.0, 1e-3) << int(a);
    }
}

TEST(ExpFit, IterationLimitStopsTheFit)
{
    const TwoExp d;
    const std::vector<double> start{0, 0.5, 3, 0.5, 2.4};
    for (TOptAlgo a : kAll) {
        const auto none = fit(d.x, d.y, 2, false, start, a, 0);
        EXPECT_EQ(none.b, start) << int(a);
        EXPECT_EQ(none.status, MatNonConv) << int(a);
        const auto few = fit(d.x, d.y, 2, false, start, a, 3);
        const auto full = fit(d.x, d.y, 2, false, start, a, 1000);
        EXPECT_GT(fit_helpers::rss(d.x, d.y, few.b, false), fit_helpers::rss(d.x, d.y, full.b, false))
            << int(a);
    }
}

TEST(ExpFit, LooseToleranceStopsEarlierThanTightOne)
{
    // The tolerance bounds the relative decrease of the sum of squares a further step may bring;
    // on data without noise every step until the rounding floor halves it at least, so the test
    // needs noise (here a fixed ripple of 1 % of the first point).
    TwoExp d;
    for (std::size_t k = 0; k < d.y.size(); ++k) d.y[k] += 0.01 * std::sin(7.3 * static_cast<double>(k));
    const std::vector<double> start{0, 0.5, 3, 0.5, 2.4};
    for (TOptAlgo a : {NL_MARQ, NL_SIMP, NL_BFGS}) {
        const auto loose = fit(d.x, d.y, 2, false, start, a, 1000, 1e-1);
        const auto tight = fit(d.x, d.y, 2, false, start, a, 1000, 1e-20);
        EXPECT_EQ(loose.status, MatOk) << int(a);
        EXPECT_GT(fit_helpers::rss(d.x, d.y, loose.b, false), fit_helpers::rss(d.x, d.y, tight.b, false))
            << int(a);
    }
}

TEST(ExpFit, EveryAlgorithmRepeatsExactly)
{
    // The searches draw from fixed seeds; the same input gives the same output, to the last bit.
    const TwoExp d;
    const std::vector<double> start{0, 0.5, 3, 0.5, 2.4};
    for (TOptAlgo a : kAll) {
        const auto first = fit(d.x, d.y, 2, false, start, a, 50);
        const auto second = fit(d.x, d.y, 2, false, start, a, 50);
        EXPECT_EQ(first.b, second.b) << int(a);
    }
}

TEST(ExpFit, SimplexAndBfgsAreNeverWorseThanTheSeparableMarquardtFitFromTheSameStart)
{
    // Data where the fits from the start of recovery data (both rates 20 on the scaled time) or of
    // decay data (rates near each other) can end in different basins: a recovery curve, and three
    // components in few noisy points.
    struct Data {
        const char *what;
        std::vector<double> x, y, start;
        std::vector<std::pair<double, double>> box;
    };
    std::vector<Data> cases;
    {
        Data r{"recovery",
               {},
               {},
               {0, -0.5, 20, -0.5, 16},
               {{0, 100}, {-100, 100}, {-1e6, 1e6}, {-100, 100}, {-1e6, 1e6}}};
        for (int k = 0; k < 20; ++k) {
            r.x.push_back(std::pow(5000.0, k / 19.0) / 5000.0);
            r.y.push_back(1.0 - 2.0 * std::exp(-6.25 * r.x.back()) + 0.003 * std::sin(3.1 * k));
        }
        cases.push_back(r);
    }
    {
        Data t{"three components",
               {},
               {},
               {0, 0.33, 4, 0.33, 3.2, 0.33, 4.8},
               {{0, 100}, {0, 100}, {0, 1e6}, {0, 100}, {0, 1e6}, {0, 100}, {0, 1e6}}};
        for (int k = 0; k < 16; ++k) {
            t.x.push_back(k / 15.0);
            t.y.push_back(0.5 * std::exp(-90 * t.x.back()) + 0.3 * std::exp(-12 * t.x.back()) +
                          0.2 * std::exp(-1.2 * t.x.back()) + 0.002 * std::cos(2.3 * k));
        }
        cases.push_back(t);
    }
    for (const Data &c : cases) {
        const int nexp = static_cast<int>(c.start.size() / 2);
        std::vector<tpmath::Bound> bounds;
        for (const auto &b : c.box) bounds.push_back({b.first, b.second});
        const tpmath::ExpProblem problem(c.x.data(), c.y.data(), c.x.size(), nexp, false, bounds);
        const double marquardt = tpmath::separable_marquardt(problem, c.start, 1000, 1e-20).ev.ssr;
        for (TOptAlgo a : {NL_SIMP, NL_BFGS}) {
            const auto r = fit(c.x, c.y, nexp, false, c.start, a, 1000, 1e-20, c.box);
            EXPECT_LE(fit_helpers::rss(c.x, c.y, r.b, false), marquardt * (1 + 1e-12))
                << c.what << " " << int(a);
        }
    }
}

TEST(ExpFit, ConstantTermIsFittedOnlyWhenAsked)
{
    std::vector<double> x, y;
    for (int k = 0; k < 20; ++k) {
        x.push_back(0.1 * k);
        y.push_back(0.25 + std::exp(-1.5 * x.back()));
    }
    const auto with = fit(x, y, 1, true, {0.1, 0.8, 1}, NL_MARQ);
    EXPECT_NEAR(with.b[0], 0.25, 1e-9);
    EXPECT_NEAR(with.b[2], 1.5, 1e-9);
    const auto without = fit(x, y, 1, false, {7.0, 0.8, 1}, NL_MARQ);
    EXPECT_EQ(without.b[0], 7.0);  // left as it was
}

TEST(ExpFit, CovarianceMatrixMatchesTheResidualVarianceOverJacobian)
{
    // One exponential, amplitude only free: V[1][1] = s^2 / sum(exp(-2 r x)).
    std::vector<double> x{0, 1, 2, 3}, y{1.1, 0.35, 0.15, 0.04};
    PVector X = nullptr, Y = nullptr, B = nullptr;
    PMatrix V = nullptr;
    DimVector(&X, 3);
    DimVector(&Y, 3);
    DimVector(&B, 2);
    DimMatrix(&V, 2, 2);
    std::copy(x.begin(), x.end(), X);
    std::copy(y.begin(), y.end(), Y);
    B[1] = 1;
    B[2] = 1;
    SetOptAlgo(NL_MARQ);
    SetParamBounds(1, 0, 100);
    SetParamBounds(2, 1, 1);  // held
    ExpFit(X, Y, 0, 3, 1, false, 100, 1e-20, B, V);
    double sxx = 0, sxy = 0;
    for (double xi : x) sxx += std::exp(-2 * xi);
    for (std::size_t k = 0; k < x.size(); ++k) sxy += y[k] * std::exp(-x[k]);
    const double a = sxy / sxx;
    double ssr = 0;
    for (std::size_t k = 0; k < x.size(); ++k) ssr += std::pow(a * std::exp(-x[k]) - y[k], 2);
    EXPECT_EQ(MathErr(), MatOk);
    EXPECT_NEAR(B[1], a, 1e-12);
    EXPECT_EQ(B[2], 1.0);
    EXPECT_NEAR(V[1][1], ssr / 3 / sxx, 1e-12);
    EXPECT_EQ(V[2][2], 0.0);
    DelVector(&X, 3);
    DelVector(&Y, 3);
    DelVector(&B, 2);
    DelMatrix(&V, 2, 2);
}

TEST(ExpFit, RefusesWhatItCannotFitAndTouchesNothing)
{
    PVector X = nullptr, Y = nullptr, B = nullptr;
    PMatrix V = nullptr;
    DimVector(&X, 9);
    DimVector(&Y, 9);
    DimVector(&B, 4);
    DimMatrix(&V, 4, 4);
    for (int k = 0; k <= 9; ++k) {
        X[k] = k;
        Y[k] = std::exp(-0.3 * k);
    }
    B[1] = 0.5;
    B[2] = 0.5;
    SetOptAlgo(NL_MARQ);
    for (int i = 0; i <= 4; ++i) SetParamBounds(static_cast<unsigned char>(i), 0, 100);
    struct Bad {
        int lb, ub, nexp;
        int status;
    };
    for (const Bad &c : {Bad{0, 10, 1, MatErrDim},    // beyond the data vectors
                         Bad{5, 4, 1, MatErrDim},     // empty range
                         Bad{0, 9, 0, MatErrDim},     // no exponential
                         Bad{0, 9, 3, MatErrDim},     // B holds 0..4 only
                         Bad{0, 2, 2, MatErrDim}}) {  // 3 points for 4 parameters
        ExpFit(X, Y, c.lb, c.ub, c.nexp, false, 100, 1e-20, B, V);
        EXPECT_EQ(MathErr(), c.status) << c.lb << " " << c.ub << " " << c.nexp;
        EXPECT_EQ(B[1], 0.5);
        EXPECT_EQ(B[2], 0.5);
    }
    SetParamBounds(2, 1, 0);
    ExpFit(X, Y, 0, 9, 1, false, 100, 1e-20, B, V);
    EXPECT_EQ(MathErr(), MatErrBounds);
    EXPECT_EQ(B[2], 0.5);
    SetParamBounds(2, 0, 100);
    for (double bad : {NAN, INFINITY}) {  // points that are not finite
        Y[4] = bad;
        ExpFit(X, Y, 0, 9, 1, false, 100, 1e-20, B, V);
        EXPECT_EQ(MathErr(), MatErrFunc);
        EXPECT_EQ(B[2], 0.5);
    }
    Y[4] = std::exp(-0.3 * 4);
    SetParamBounds(2, 0, 100);
    ExpFit(X, Y, 0, 9, 1, false, 100, 1e-20, B, V);
    EXPECT_EQ(MathErr(), MatOk);
    EXPECT_NEAR(B[2], 0.3, 1e-12);
    DelVector(&X, 9);
    DelVector(&Y, 9);
    DelVector(&B, 4);
    DelMatrix(&V, 4, 4);
}

TEST(ExpFit, UnknownAlgorithmCodeSelectsMarquardt)
{
    SetOptAlgo(9);
    EXPECT_EQ(GetOptAlgo(), NL_MARQ);
    SetOptAlgo(NL_GA);
    EXPECT_EQ(GetOptAlgo(), NL_GA);
    SetOptAlgo(NL_MARQ);
}

}  // namespace
