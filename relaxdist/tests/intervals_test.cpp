// The intervals from noise realisations: the rule on known realisations, and how often they hold
// the known truth of a bimodal sample.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "intervals.h"
#include "inversion.h"
#include "synthetic.h"

namespace relaxdist {
namespace {

TEST(Intervals, RealisationsErrorsAreReflectedAboutTheEstimate)
{
    // Realisations 0, 1, ..., 100 (quantiles 2.5 and 97.5 exactly), and a skewed set i^2 / 100,
    // whose long upper tail must come out below the estimate: a percentile interval, or a shift by
    // the bias of the wrong sign, fails here.
    std::vector<double> even, skewed;
    for (int i = 0; i <= 100; ++i) {
        even.push_back(i);
        skewed.push_back(i * i / 100.0);
    }
    struct Case {
        double estimate, centre;
        const std::vector<double> &values;
        double low, high;
    };
    const Case cases[] = {
        {50.0, 50.0, even, 2.5, 97.5},     // no bias: the basic bootstrap
        {50.0, 40.0, even, -7.5, 87.5},    // realisations 10 above their truth: the estimate is too
        {10.0, 20.0, skewed, 10.0 - (95.065 - 20.0), 10.0 - (0.065 - 20.0)},
    };
    for (const Case &c : cases) {
        const Interval i = interval_from_realisations(c.estimate, c.centre, c.values);
        EXPECT_NEAR(i.low, c.low, 1e-9) << c.estimate << " " << c.centre;
        EXPECT_NEAR(i.high, c.high, 1e-9) << c.estimate << " " << c.centre;
    }
    // A realisation whose peak vanished (NaN) is left out; on a log scale the rule holds for log10.
    std::vector<double> powers;
    for (int i = 0; i <= 100; ++i) powers.push_back(std::pow(10.0, -2.0 + i / 100.0));  // 10^-2 .. 10^-1
    powers.push_back(std::numeric_limits<double>::quiet_NaN());
    const Interval l = log_interval_from_realisations(0.05, 0.05, powers);
    const double mid = std::log10(0.05);
    EXPECT_NEAR(std::log10(l.low), mid - (-1.025 - mid), 1e-9);
    EXPECT_NEAR(std::log10(l.high), mid - (-1.975 - mid), 1e-9);
}

TEST(Intervals, HoldTheTruthOfABimodalSampleDespiteTheRegularisersBias)
{
    // Log-normal peaks at 3 ms and 100 ms, 0.12 decades wide, amplitudes 1 : 2 (the fraction 1/3
    // and the log-mean 10^(log10(3e-3) / 3 + 2 log10(0.1) / 3) in closed form, both peaks symmetric
    // in log T2), 4,096 echoes 0.2 ms apart, noise 1e-3. The regularised fraction is biased by
    // some two of its deviations: intervals that shift the bias the wrong way hold it in none of
    // these decays; 95 % intervals miss one in twenty.
    std::vector<std::pair<double, double>> lines;
    double sum = 0.0;
    for (int i = 0; i < 1200; ++i) {
        const double lg = -4.0 + 4.0 * i / 1199.0;
        const double w = std::exp(-0.5 * std::pow((lg - std::log10(3e-3)) / 0.12, 2)) / 3.0 +
                         2.0 * std::exp(-0.5 * std::pow((lg + 1.0) / 0.12, 2)) / 3.0;
        lines.emplace_back(w, std::pow(10.0, lg));
        sum += w;
    }
    for (auto &line : lines) line.first /= sum;
    const double fraction = 1.0 / 3.0, log_mean = std::log10(3e-3) / 3.0 - 2.0 / 3.0;
    int decays = 0, fractions_held = 0, log_means_held = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        const Measurement m = testing::decay(testing::even_times(4096, 0.2e-3), lines, 1e-3, seed);
        Settings s;
        s.realisations = 40;
        const Inversion inv = invert(m, s, compress_kernel(m, s));
        if (inv.numbers.peaks.size() != 2) continue;
        ++decays;
        const Interval f = inv.intervals->peak_fraction[0], l = inv.intervals->log_mean[0];
        fractions_held += f.low <= fraction && fraction <= f.high;
        log_means_held += std::log10(l.low) <= log_mean && log_mean <= std::log10(l.high);
    }
    ASSERT_GE(decays, 8);
    EXPECT_GE(fractions_held, decays - 2);
    EXPECT_GE(log_means_held, decays - 2);
}

}  // namespace
}  // namespace relaxdist
