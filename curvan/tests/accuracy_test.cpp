// Accuracy of whole runs of curvan: the certified NIST StRD problems that are sums of exponentials
// (Lanczos1, 2, 3: three exponentials, 24 points), and relaxation data of known truth: a two-
// component T2 decay, an inversion-recovery curve whose Y goes negative, and a decay on a constant
// offset.
//
// What is accepted, for every algorithm (each ends with the separable Marquardt fit, which works
// on the residuals):
// - every certified parameter to 6 significant digits (relative error 1e-6);
// - noise-free synthetic data to 1e-7 of the truth;
// - on noisy data the truth within the statistical error the noise allows, and all algorithms on
//   the same least-squares parameters to 1e-6 (they all reach the global optimum there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "run_curvan.h"
#include "scratch_folder.h"

using run_curvan::RunCurvan;
using run_curvan::Values;
using run_curvan::WriteFile;

namespace {

struct Points {
    std::vector<double> x, y;
};

// (amplitude, rate) pairs of a printed result, sorted by rate; the constant first.
std::vector<double> SortedByRate(std::vector<double> b)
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

double WorstRelativeError(const std::vector<double> &got, const std::vector<double> &want, double floor = 0.0)
{
    const auto g = SortedByRate(got), w = SortedByRate(want);
    double worst = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double scale = std::max(std::fabs(w[i]), floor);
        if (scale == 0.0)
            worst = std::max(worst, std::fabs(g[i]));
        else
            worst = std::max(worst, std::fabs(g[i] - w[i]) / scale);
    }
    return worst;
}

double Model(const std::vector<double> &b, double x)
{
    double f = b[0];
    for (std::size_t i = 1; i + 1 < b.size(); i += 2) f += b[i] * std::exp(-b[i + 1] * x);
    return f;
}

std::string Text(const Points &p)
{
    std::string s;
    char line[80];
    for (std::size_t k = 0; k < p.x.size(); ++k) {
        std::snprintf(line, sizeof line, "%.10g %.17g\n", p.x[k], p.y[k]);
        s += line;
    }
    return s;
}

// y = truth model at x, plus Gaussian noise of the given standard deviation (fixed seed).
Points Synthetic(const std::vector<double> &x, const std::vector<double> &truth, double sigma)
{
    Points p{x, {}};
    for (double xi : x) p.y.push_back(Model(truth, xi));
    if (sigma > 0) {  // a normal distribution needs a positive standard deviation
        std::mt19937 rng(12345);
        std::normal_distribution<double> noise(0.0, sigma);
        for (double &yi : p.y) yi += noise(rng);
    }
    return p;
}

class Accuracy : public ::testing::Test {
protected:
    std::vector<double> Fit(const Points &p, std::vector<std::string> options)
    {
        WriteFile(dir + "/d.txt", Text(p));
        options.insert(options.begin(), "d.txt");
        const auto o = RunCurvan(options, dir);
        EXPECT_EQ(o.status, 0) << o.out;
        return Values(o);
    }
    ScratchFolder scratch;
    std::string dir = scratch.path().string();
};

struct CertifiedCase {
    const char *file;
    std::vector<double> certified;  // B[0..6]: 0, b1..b6
};

const std::vector<CertifiedCase> kLanczos{
    {"lanczos1.txt",
     {0, 9.5100000027E-02, 1.0000000001E+00, 8.6070000013E-01, 3.0000000002E+00, 1.5575999998E+00,
      5.0000000001E+00}},
    {"lanczos2.txt",
     {0, 9.6251029939E-02, 1.0057332849E+00, 8.6424689056E-01, 3.0078283915E+00, 1.5529016879E+00,
      5.0028798100E+00}},
    {"lanczos3.txt",
     {0, 8.6816414977E-02, 9.5498101505E-01, 8.4400777463E-01, 2.9515951832E+00, 1.5825685901E+00,
      4.9863565084E+00}},
};

const char *const kAlgorithms[] = {"marq", "simp", "bfgs", "sa", "ga"};

TEST_F(Accuracy, CertifiedLanczosProblemsToSixSignificantDigits)
{
    for (const auto &c : kLanczos) {
        for (const char *algo : kAlgorithms) {
            const auto b =
                RunCurvan({std::string(CURVAN_TEST_DATA) + "/" + c.file, "/e", "3", "/a", algo}, dir);
            ASSERT_EQ(b.status, 0) << b.out;
            EXPECT_LE(WorstRelativeError(Values(b), c.certified), 1e-6) << c.file << " " << algo << "\n"
                                                                        << b.out;
        }
    }
}

// 256 echoes every 2 ms of 0.7 exp(-t / 20 ms) + 0.3 exp(-t / 150 ms), amplitudes in volts.
std::vector<double> EchoTimes()
{
    std::vector<double> t;
    for (int k = 1; k <= 256; ++k) t.push_back(2.0 * k);
    return t;
}
const std::vector<double> kTwoComponentT2{0, 0.7, 1 / 20.0, 0.3, 1 / 150.0};

TEST_F(Accuracy, TwoComponentT2DecayOfKnownTruth)
{
    const auto exact = Fit(Synthetic(EchoTimes(), kTwoComponentT2, 0.0), {"/e", "2"});
    EXPECT_LE(WorstRelativeError(exact, kTwoComponentT2), 1e-7);

    // Noise of 0.5 % of the first echo: T2 values then carry about 1 % of statistical error.
    const Points noisy = Synthetic(EchoTimes(), kTwoComponentT2, 0.005);
    const auto least_squares = Fit(noisy, {"/e", "2"});
    EXPECT_LE(WorstRelativeError(least_squares, kTwoComponentT2), 0.05);
    for (const char *algo : {"simp", "bfgs", "sa", "ga"}) {
        const auto other = Fit(noisy, {"/e", "2", "/a", algo});
        EXPECT_LE(WorstRelativeError(other, least_squares), 1e-6) << algo;
    }
}

TEST_F(Accuracy, InversionRecoveryCurveGoingNegative)
{
    // M0 (1 - 2 exp(-t / T1)) with M0 = 1000 and T1 = 800 ms, 20 delays spaced by a factor from
    // 1 ms to 5 s. Recovery data fit no constant term, so two exponentials are fitted: -2 M0 at
    // rate 1/T1, and M0 at rate 0. The starting rates of recovery data (20 and 16 on the scaled
    // time, where the truth is 6.25 and 0) lie where a plain local fit merges the two exponentials
    // into one; every algorithm must find the truth.
    std::vector<double> t;
    for (int k = 0; k < 20; ++k) t.push_back(std::pow(5000.0, k / 19.0));
    const std::vector<double> truth{0, -2000, 1 / 800.0, 1000, 0};
    const Points exact = Synthetic(t, truth, 0.0);
    for (const char *algo : kAlgorithms) {
        const auto fit = Fit(exact, {"/e", "2", "/d", "/a", algo});
        ASSERT_EQ(fit.size(), 5u);
        EXPECT_EQ(fit[0], 0.0) << algo;  // no constant for recovery data, even with /d
        // The rate-0 term is judged against 0.1 % of the true rate (its true value is zero).
        EXPECT_LE(WorstRelativeError(fit, truth, 1e-3 / 800.0), 1e-7) << algo;
    }

    // Noise of 0.25 % of the full swing: in 20 points that leaves T1 about 1 % and M0 about 1.5 %
    // of statistical error.
    const Points noisy = Synthetic(t, truth, 5.0);
    const auto least_squares = Fit(noisy, {"/e", "2"});
    const auto s = SortedByRate(least_squares);
    EXPECT_NEAR(1 / s[4], 800.0, 800.0 * 0.03);  // T1
    EXPECT_NEAR(s[1], 1000.0, 1000.0 * 0.05);    // M0
    EXPECT_NEAR(s[3], -2000.0, 2000.0 * 0.05);
    for (const char *algo : {"simp", "bfgs", "sa", "ga"})
        EXPECT_LE(WorstRelativeError(Fit(noisy, {"/e", "2", "/a", algo}), least_squares, 1e-3 / 800.0), 1e-6)
            << algo;
}

TEST_F(Accuracy, DecayOnAConstantOffset)
{
    // 0.2 + 0.8 exp(-t / 50 ms), 100 points every 4 ms.
    std::vector<double> t;
    for (int k = 0; k < 100; ++k) t.push_back(4.0 * k);
    const std::vector<double> truth{0.2, 0.8, 1 / 50.0};
    const auto exact = Fit(Synthetic(t, truth, 0.0), {"/d"});
    EXPECT_LE(WorstRelativeError(exact, truth), 1e-7);
    const Points noisy = Synthetic(t, truth, 0.004);
    const auto least_squares = Fit(noisy, {"/d"});
    EXPECT_LE(WorstRelativeError(least_squares, truth), 0.03);
    for (const char *algo : {"simp", "bfgs", "sa", "ga"}) {
        EXPECT_LE(WorstRelativeError(Fit(noisy, {"/d", "/a", algo}), least_squares), 1e-6) << algo;
    }
}

TEST_F(Accuracy, ResultsComeBackInTheUnitsOfTheData)
{
    // The same curve with Y 50 times larger and X twice as long: amplitudes 50 times, rates half.
    std::vector<double> t;
    for (int k = 0; k <= 40; ++k) t.push_back(k / 40.0);
    const Points unit = Synthetic(t, {0, 0.6, 3.0, 0.4, 0.7}, 0.0);
    Points stretched = unit;
    for (auto &x : stretched.x) x *= 2;
    for (auto &y : stretched.y) y *= 50;
    const auto a = Fit(unit, {"/e", "2"}), b = Fit(stretched, {"/e", "2"});
    ASSERT_EQ(a.size(), 5u);
    for (int i : {1, 3}) EXPECT_NEAR(b[i], 50 * a[i], 1e-9 * 50);
    for (int i : {2, 4}) EXPECT_NEAR(b[i], a[i] / 2, 1e-9);
}

TEST_F(Accuracy, EveryAlgorithmGivesTheSameResultEveryRun)
{
    const Points noisy = Synthetic(EchoTimes(), kTwoComponentT2, 0.005);
    WriteFile(dir + "/d.txt", Text(noisy));
    for (const char *algo : kAlgorithms) {
        const auto first = RunCurvan({"d.txt", "/e", "2", "/a", algo, "/i", "100"}, dir);
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(RunCurvan({"d.txt", "/e", "2", "/a", algo, "/i", "100"}, dir).out, first.out) << algo;
    }
}

}  // namespace
