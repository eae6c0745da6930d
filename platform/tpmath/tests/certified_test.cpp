// Accuracy of every optimiser on the certified NIST StRD problems that are sums of exponentials.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "fit_helpers.h"
#include "reference_problems.h"

using fit_helpers::fit;
using fit_helpers::worst_relative_error;

namespace {

struct Case {
    reference::Problem (*problem)();
    TOptAlgo algo;
    const char *algo_name;
    double accept;  // largest relative error of any parameter
};

// Bounds as a relaxation fit sets them: the constant at or above zero, rates at or above zero (up to
// 1e6), amplitudes positive where the problem's are.
std::vector<std::pair<double, double>> relaxation_bounds(const reference::Problem &p)
{
    std::vector<std::pair<double, double>> b{{0.0, 100.0}};
    for (int i = 1; i <= p.nexp; ++i) {
        const bool negative = p.certified[2 * i - 1] < 0.0;
        b.push_back({negative ? -100.0 : 0.0, 100.0});
        b.push_back({0.0, 1e6});
    }
    return b;
}

class Certified : public ::testing::TestWithParam<Case> {};

TEST_P(Certified, ReachesTheCertifiedParameters)
{
    const Case c = GetParam();
    const reference::Problem p = c.problem();
    const auto r = fit(p.x, p.y, p.nexp, p.constant, p.start, c.algo, 1000, 1e-20, relaxation_bounds(p));
    const double err = worst_relative_error(r.b, p.certified, p.constant ? 0 : 1);
    const double rss = fit_helpers::rss(p.x, p.y, r.b, p.constant);
    std::printf("%s %s: worst relative error %.3g, RSS %.10g (certified %.10g), status %d\n", p.name.c_str(),
                c.algo_name, err, rss, p.certified_rss, r.status);
    EXPECT_LE(err, c.accept);
}

// Marquardt works on the residuals and reaches the certified values to 6 significant digits; the
// annealing and genetic searches end with a Marquardt polish of their best point and must do the
// same. Simplex and BFGS minimise the sum of squares itself, whose precision is limited to about
// sqrt(machine precision * condition number): on MGH17 they must reach 1e-6 and 1e-3.
INSTANTIATE_TEST_SUITE_P(
    ToSixDigits, Certified,
    ::testing::Values(
        Case{reference::lanczos1, NL_MARQ, "marq", 1e-6}, Case{reference::lanczos2, NL_MARQ, "marq", 1e-6},
        Case{reference::lanczos3, NL_MARQ, "marq", 1e-6}, Case{reference::mgh17, NL_MARQ, "marq", 1e-6},
        Case{reference::lanczos1, NL_SA, "sa", 1e-6}, Case{reference::lanczos2, NL_SA, "sa", 1e-6},
        Case{reference::lanczos3, NL_SA, "sa", 1e-6}, Case{reference::mgh17, NL_SA, "sa", 1e-6},
        Case{reference::lanczos1, NL_GA, "ga", 1e-6}, Case{reference::lanczos2, NL_GA, "ga", 1e-6},
        Case{reference::lanczos3, NL_GA, "ga", 1e-6}, Case{reference::mgh17, NL_GA, "ga", 1e-6},
        Case{reference::mgh17, NL_SIMP, "simp", 1e-6}, Case{reference::mgh17, NL_BFGS, "bfgs", 1e-3}));

// The three-exponential Lanczos problems are too ill-conditioned (condition number above 1e12)
// for Simplex and BFGS to pin down their parameters; what they must deliver is the curve: an RMS
// deviation from the data below 1e-3 of the largest Y for BFGS, and below 1e-2 for the simplex,
// whose 1000 moves in six dimensions end before the valley floor.
class CertifiedCurve : public ::testing::TestWithParam<Case> {};

TEST_P(CertifiedCurve, FitsTheCurve)
{
    const Case c = GetParam();
    const reference::Problem p = c.problem();
    const auto r = fit(p.x, p.y, p.nexp, p.constant, p.start, c.algo, 1000, 1e-20, relaxation_bounds(p));
    const double rms = std::sqrt(fit_helpers::rss(p.x, p.y, r.b, p.constant) / p.x.size());
    EXPECT_LE(rms / p.y[0], c.accept) << p.name << " " << c.algo_name;
}

INSTANTIATE_TEST_SUITE_P(SimplexAndBfgs, CertifiedCurve,
                         ::testing::Values(Case{reference::lanczos1, NL_SIMP, "simp", 1e-2},
                                           Case{reference::lanczos2, NL_SIMP, "simp", 1e-2},
                                           Case{reference::lanczos3, NL_SIMP, "simp", 1e-2},
                                           Case{reference::lanczos1, NL_BFGS, "bfgs", 1e-3},
                                           Case{reference::lanczos2, NL_BFGS, "bfgs", 1e-3},
                                           Case{reference::lanczos3, NL_BFGS, "bfgs", 1e-3}));

}  // namespace
