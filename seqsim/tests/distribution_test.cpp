// Distributions of T2, T1 and D: the quadrature nodes against closed-form moments of the
// log-normal distribution, and whole trains against the integral over the distribution taken
// directly (a fine trapezoid over log T, independent of the nodes).
#include "distribution.h"
#include "seqsim/run_pass.h"
#include "seqsim/spin_system.h"
#include "timeline_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace seqsim {
namespace {

using test::kQuantumS;
using test::one_component;
using test::TimelineBuilder;

constexpr double kLn10 = 2.302585092994046;

// The integral of f(median 10^(spread z)) against the standard normal density, by the trapezoid
// rule over z in [-12, 12] with 24,000 intervals.
double log_normal_integral(double median, double spread, const std::function<double(double)> &f)
{
    const int n = 24000;
    const double h = 24.0 / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double z = -12.0 + i * h;
        const double weight = (i == 0 || i == n ? 0.5 : 1.0) * h * std::exp(-0.5 * z * z) /
                              std::sqrt(2.0 * std::numbers::pi);
        sum += weight * f(median * std::pow(10.0, spread * z));
    }
    return sum;
}

TEST(Distribution, NodesGiveTheMomentsOfTheNormalAndTheLogNormal)
{
    // Over z: E[z^2] = 1, E[z^4] = 3, E[z^6] = 15, for the Gauss-Hermite nodes (narrow spreads,
    // exact) and the trapezoid's (broad ones, short by the tails beyond its range of +-6.5). Over
    // the value: its mean, exp((s ln 10)^2 / 2), where the mass that makes it lies within reach.
    for (double spread : {0.05, 0.15, 0.16, 0.3, 0.5, 1.0, 2.0}) {
        const std::vector<QuadratureNode> nodes = log_normal_nodes(spread);
        double moments[4] = {};
        for (const QuadratureNode &node : nodes)
            for (int k = 0; k < 4; ++k) moments[k] += node.weight * std::pow(node.z, 2 * k);
        EXPECT_NEAR(moments[0], 1.0, 1e-14) << spread;
        EXPECT_NEAR(moments[1], 1.0, 1e-8) << spread;
        EXPECT_NEAR(moments[2], 3.0, 2e-7) << spread;
        EXPECT_NEAR(moments[3], 15.0, 1e-5) << spread;
        if (spread <= 0.3) {
            double mean = 0.0;
            for (const QuadratureNode &node : nodes) mean += node.weight * std::pow(10.0, spread * node.z);
            EXPECT_NEAR(mean / std::exp(0.5 * std::pow(spread * kLn10, 2)), 1.0, 1e-9) << spread;
        }
    }
    EXPECT_EQ(log_normal_nodes(0.0).size(), 1u);
}

// A CPMG train of exact pulses, one point at each echo top.
std::vector<Complex> cpmg_echoes(const Sample &s, double tau, int echoes)
{
    TimelineBuilder b;
    b.pulse(10e-6, 90, 0);
    b.delay(tau - 5e-6 - 10e-6);
    for (int e = 0; e < echoes; ++e) {
        b.pulse(20e-6, 180, 1);
        b.acquire(1, 1e-6, tau - 10e-6);
        b.delay(tau - 10e-6 - 1e-6);
    }
    SpinSystem spins(s, kQuantumS, 0.0);
    std::vector<Complex> data(b.data_points());
    run_pass(spins, b.pass, data, Complex());
    return data;
}

TEST(Distribution, EchoTrainIsTheIntegralOverTheT2Distribution)
{
    // A bimodal T2 distribution, a narrow peak at 3 ms and a broad one at 100 ms (1 : 2), and a
    // single broad one of a decade: each echo against the integral of exp(-t/T2), to 1e-6 of
    // itself while it is above 1e-4 of M0 and to 1e-10 of M0 beyond.
    struct Case {
        std::vector<Component> components;
    };
    const double t1 = 1e6;  // no T1 exchange with exact pulses; kept far away all the same
    Component narrow{"narrow", 1.0 / 3, t1, 3e-3};
    narrow.t2_spread_decades = 0.1;
    Component broad{"broad", 2.0 / 3, t1, 0.1};
    broad.t2_spread_decades = 0.3;
    Component decade{"decade", 1.0, t1, 0.03};
    decade.t2_spread_decades = 1.0;
    for (const Case &c : {Case{{narrow, broad}}, Case{{decade}}}) {
        Sample s = one_component(1.0, 1.0, 1.0);
        s.components = c.components;
        const double tau = 0.5e-3;
        const int echoes = 600;
        const std::vector<Complex> data = cpmg_echoes(s, tau, echoes);
        for (int e = 0; e < echoes; e += 7) {
            const double t = 2 * tau * (e + 1);
            double expected = 0.0;
            for (const Component &k : c.components)
                expected += k.m0 * log_normal_integral(k.t2_s, k.t2_spread_decades,
                                                       [t](double t2) { return std::exp(-t / t2); });
            const double tolerance = expected > 1e-4 ? 1e-6 * expected : 1e-10;
            EXPECT_NEAR(std::abs(data[e]), expected, tolerance) << c.components[0].name << ", echo " << e + 1;
        }
    }
}

TEST(Distribution, NodesTogetherGiveTheSumOfTheNodesApart)
{
    // A distribution is the weighted sum of its nodes. The nodes of one diffusion coefficient
    // take the points together, side by side, so this holds them to the same sum where they hold
    // different states: refocusing pulses of 160 degrees with crusher gradients about them breed
    // states of several moments, which a short T2 drops sooner than a long one; a second pass
    // starts from the states the first one left; the 200 Hz line reaches across each window of
    // 24 points. Against each node simulated as a sample of its own, the signals added.
    Component c{"pores", 1.0, 0.3, 0.02};
    c.t2_spread_decades = 0.6;  // 48 nodes: lanes of four, and two left over
    c.diffusion_m2_per_s = 2e-9;
    Sample s = one_component(1.0, 1.0, 1.0);
    s.line_width_hz = 200.0;
    s.gradient_t_per_m = {1e-4, 0.0, 0.0};
    s.length_m = {0.01, 0.01, 0.01};
    const GradientLevels crusher{int64_t{300} * 32767, 0, 0};
    TimelineBuilder b;
    b.pulse(10e-6, 90, 0);
    b.delay(0.2e-3);
    for (int e = 0; e < 40; ++e) {
        b.delay(0.1e-3, crusher);
        b.pulse(20e-6, 160, 1);
        b.delay(0.1e-3, crusher);
        b.acquire(24, 10e-6, 0.05e-3);
        b.delay(0.01e-3);
    }
    b.delay(20e-3);
    auto second_pass = [&](const Sample &sample) {
        SpinSystem spins(sample, kQuantumS, 0.0);
        run_pass(spins, b.pass, {}, Complex());
        std::vector<Complex> data(b.data_points());
        run_pass(spins, b.pass, data, Complex());
        return data;
    };
    s.components = {c};
    const std::vector<Complex> together = second_pass(s);
    std::vector<Complex> apart(together.size());
    const std::vector<Component> nodes = component_nodes(c);
    ASSERT_EQ(nodes.size(), 48u);
    for (const Component &node : nodes) {
        s.components = {node};
        const std::vector<Complex> one = second_pass(s);
        for (std::size_t j = 0; j < apart.size(); ++j) apart[j] += one[j];
    }
    // States are dropped below 1e-14 of the component's M0 together, of the node's M0 apart.
    double largest = 0.0;
    for (std::size_t j = 0; j < apart.size(); ++j) largest = std::max(largest, std::abs(apart[j]));
    ASSERT_GT(largest, 0.02);
    for (std::size_t j = 0; j < apart.size(); ++j)
        ASSERT_NEAR(std::abs(together[j] - apart[j]), 0.0, 1e-12) << "point " << j;
}

TEST(Distribution, InversionRecoveryIsTheIntegralOverTheT1Distribution)
{
    // 180, TI, 90: the FID's first point M0 (1 - 2 exp(-TI/T1)) over the distribution.
    Component c{"a", 1.0, 0.2, 0.05};
    c.t1_spread_decades = 0.5;
    for (double ti : {1e-3, 0.02, 0.1, 0.3, 1.0, 5.0}) {
        Sample s = one_component(1.0, 1.0, 1.0);
        s.components = {c};
        TimelineBuilder b;
        b.pulse(20e-6, 180, 0);
        b.delay(ti - 15e-6);
        b.pulse(10e-6, 90, 0);
        b.acquire(1, 1e-6, 0.0);
        SpinSystem spins(s, kQuantumS, 0.0);
        std::vector<Complex> data(1);
        run_pass(spins, b.pass, data, Complex());
        const double t2_decay = std::exp(-5e-6 / c.t2_s);
        const double expected = log_normal_integral(c.t1_s, c.t1_spread_decades, [ti](double t1) {
            return 1.0 - 2.0 * std::exp(-ti / t1);
        });
        EXPECT_NEAR(data[0].real() / t2_decay, expected, 1e-6 * std::max(std::fabs(expected), 1e-4)) << ti;
    }
}

TEST(Distribution, DiffusionAttenuationIsTheIntegralOverTheDDistribution)
{
    // A spin echo with a rectangular gradient pair: exp(-b D) over the distribution of D, from b
    // 0 to far past the median's 1/D.
    Component c{"a", 1.0, 1e3, 1e3};
    c.diffusion_m2_per_s = 1e-9;
    c.d_spread_decades = 0.4;
    const double delta = 2e-3, tau = 10e-3;
    for (int word : {0, 1000, 4000, 10000, 20000}) {
        Sample s = one_component(1.0, 1.0, 1.0);
        s.components = {c};
        s.gradient_t_per_m = {1e-4, 1e-4, 1e-4};
        s.length_m = {100.0, 100.0, 100.0};
        const GradientLevels on{int64_t{word} * 32767, 0, 0};
        TimelineBuilder b;
        b.pulse(10e-6, 90, 0);
        b.delay(1e-3 - 5e-6);
        b.delay(delta, on);
        b.delay(tau - 1e-3 - delta - 10e-6);
        b.pulse(20e-6, 180, 1);
        b.delay(1e-3 - 10e-6);
        b.delay(delta, on);
        b.acquire(1, 1e-6, tau - 1e-3 - delta);
        SpinSystem spins(s, kQuantumS, 0.0);
        std::vector<Complex> data(1);
        run_pass(spins, b.pass, data, Complex());
        const double k = 2 * std::numbers::pi * s.gamma_hz_per_t * word * 1e-4 * delta;
        const double bvalue = k * k * (tau - delta / 3);
        const double expected = log_normal_integral(c.diffusion_m2_per_s, c.d_spread_decades,
                                                    [bvalue](double d) { return std::exp(-bvalue * d); });
        const double relaxation = std::exp(-2 * tau / c.t2_s);
        EXPECT_NEAR(std::abs(data[0]) / relaxation, expected, 1e-6 * std::max(expected, 1e-4))
            << "b = " << bvalue;
    }
}

}  // namespace
}  // namespace seqsim
