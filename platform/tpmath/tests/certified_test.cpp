// Accuracy of every optimiser on the certified NIST StRD problems that are sums of exponentials.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "fit_helpers.h"
#include "reference_problems.h"

using fit_helpers::fit;
using fit_helpers::worst_relative_error;

namespace {

struct Case {
    reference::Problem (*problem)();
    TOptAlgo algo;
    const char *algo_name;
};

// A readable name for the case, stable from build to build: "Lanczos1_marq".
std::string CaseName(const Case &c)
{
    return c.problem().name + "_" + c.algo_name;
}

// gtest prints a parameter with this when a test fails.
[[maybe_unused]] void PrintTo(const Case &c, std::ostream *os)
{
    *os << CaseName(c);
}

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

// Every optimiser ends with the separable Marquardt fit, which works on the residuals and reaches
// the certified values to 6 significant digits (relative error 1e-6), from the problem's own
// start; the searches must not lose that.
TEST_P(Certified, ReachesTheCertifiedParameters)
{
    const Case c = GetParam();
    const reference::Problem p = c.problem();
    const auto r = fit(p.x, p.y, p.nexp, p.constant, p.start, c.algo, 1000, 1e-20, relaxation_bounds(p));
    const double err = worst_relative_error(r.b, p.certified, p.constant ? 0 : 1);
    const double rss = fit_helpers::rss(p.x, p.y, r.b, p.constant);
    std::printf("%s %s: worst relative error %.3g, RSS %.10g (certified %.10g), status %d\n", p.name.c_str(),
                c.algo_name, err, rss, p.certified_rss, r.status);
    EXPECT_LE(err, 1e-6);
}

const Case kCases[] = {
    {reference::lanczos1, NL_MARQ, "marq"}, {reference::lanczos2, NL_MARQ, "marq"},
    {reference::lanczos3, NL_MARQ, "marq"}, {reference::mgh17, NL_MARQ, "marq"},
    {reference::lanczos1, NL_SIMP, "simp"}, {reference::lanczos2, NL_SIMP, "simp"},
    {reference::lanczos3, NL_SIMP, "simp"}, {reference::mgh17, NL_SIMP, "simp"},
    {reference::lanczos1, NL_BFGS, "bfgs"}, {reference::lanczos2, NL_BFGS, "bfgs"},
    {reference::lanczos3, NL_BFGS, "bfgs"}, {reference::mgh17, NL_BFGS, "bfgs"},
    {reference::lanczos1, NL_SA, "sa"},     {reference::lanczos2, NL_SA, "sa"},
    {reference::lanczos3, NL_SA, "sa"},     {reference::mgh17, NL_SA, "sa"},
    {reference::lanczos1, NL_GA, "ga"},     {reference::lanczos2, NL_GA, "ga"},
    {reference::lanczos3, NL_GA, "ga"},     {reference::mgh17, NL_GA, "ga"},
};

INSTANTIATE_TEST_SUITE_P(ToSixDigits, Certified, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &test) { return CaseName(test.param); });

}  // namespace
