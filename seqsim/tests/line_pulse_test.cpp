// The magnet's line during the pulses (the line as offset groups, line_quadrature.h), against an
// exact ensemble of isochromats (exact_ensemble.h).
#include "seqsim/run_pass.h"
#include "seqsim/spin_system.h"
#include "exact_ensemble.h"
#include "timeline_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace seqsim {
namespace {

using test::exact_ensemble;
using test::kQuantumS;
using test::one_component;
using test::TimelineBuilder;

constexpr double kPi = std::numbers::pi;

struct Case {
    std::string name;
    double width_hz;
    double spacing_hz;  // of the line's groups at its centre
    double tolerance;
};

double largest_difference(const std::vector<Complex> &a, const std::vector<Complex> &b)
{
    double largest = 0.0;
    for (std::size_t j = 0; j < a.size(); ++j) largest = std::max(largest, std::abs(a[j] - b[j]));
    return largest;
}

std::vector<Complex> simulate(Sample s, const TimelineBuilder &b)
{
    SpinSystem spins(s, kQuantumS, 0.0);
    std::vector<Complex> data(b.data_points());
    run_pass(spins, b.pass, data, Complex());
    return data;
}

// CP and CPMG trains: 90 - (TAU - 180 - TAU - echo) x 100, TAU 250 us, pulses of 8.5 and 17 us
// (90 degrees in 8.5 us), the refocusing pulses in phase with the 90 (CP) or 90 degrees from it
// (CPMG), exact or 10 % short; one point at each echo top.
TimelineBuilder train(bool cp, double flip90, double flip180, int echoes)
{
    const double tau = 250e-6, p90 = 8.5e-6, p180 = 17e-6;
    TimelineBuilder b;
    b.pulse(p90, flip90, 0);
    b.delay(tau - p90 / 2 - p180 / 2);
    for (int e = 0; e < echoes; ++e) {
        b.pulse(p180, flip180, cp ? 0 : 1);
        b.acquire(1, 1e-6, tau - p180 / 2);
        b.delay(tau - p180 / 2 - 1e-6 - p180 / 2);
    }
    return b;
}

Sample line_sample(double width_hz, double spacing_hz)
{
    Sample s = one_component(1.0, 10.0, 10.0);
    s.p90_us = 8.5;
    s.line_width_hz = width_hz;
    s.line_group_spacing_hz = spacing_hz;
    return s;
}

TEST(LineInPulses, TrainsOnALineMatchTheExactEnsemble)
{
    // Each train within 2e-3 of M0 at every echo, with the groups as far apart as the train
    // allows: CPMG is robust to the offset and takes groups 100 to 500 Hz apart; in CP every
    // pulse's error at offset d adds up, so the echoes change on a scale of the field over the
    // number of pulses and the groups lie 10 Hz apart. Without groups the same trains are up to
    // 0.5 of M0 off (CP on 1 kHz). CP on 1 kHz has 30 echoes here, as 100 take some 1,000 groups
    // and seconds (the README's table gives them).
    struct Train {
        Case c;
        bool cp;
        double flip180;
        int echoes;
    };
    const Train trains[] = {
        {{"CPMG", 200, 500, 2e-3}, false, 180, 100},
        {{"CPMG 10 % short", 200, 50, 2e-3}, false, 162, 100},
        {{"CP", 200, 10, 2e-3}, true, 180, 100},
        {{"CP 10 % short", 200, 10, 2e-3}, true, 162, 100},
        {{"CPMG", 1000, 100, 2e-3}, false, 180, 100},
        {{"CPMG 10 % short", 1000, 100, 2e-3}, false, 162, 100},
        {{"CP", 1000, 30, 2e-3}, true, 180, 30},
        {{"CP 10 % short", 1000, 30, 2e-3}, true, 162, 30},
    };
    for (const Train &t : trains) {
        const TimelineBuilder b = train(t.cp, t.flip180 / 2, t.flip180, t.echoes);
        const std::vector<Complex> data = simulate(line_sample(t.c.width_hz, t.c.spacing_hz), b);
        const std::vector<Complex> exact = exact_ensemble(b.pass, t.c.width_hz, 10.0, 10.0, 40000);
        EXPECT_LT(largest_difference(data, exact), t.c.tolerance) << t.c.name << " on " << t.c.width_hz << " Hz";
    }
}

TEST(LineInPulses, FidsAndEchoesOnALineMatchTheExactEnsemble)
{
    // The FID after a 90-degree pulse of 8.5 and of 50 us on a 1 kHz line, over its first 200 us;
    // a Hahn echo, a pulsed-gradient spin echo and a stimulated echo on a 200 Hz line, over 400 us
    // about their tops (gradients of 1 ms whose moment dephases a sample 1 m long to 1e-4).
    const double p90 = 8.5e-6, p180 = 17e-6, tau = 2e-3, delta = 1e-3;
    const GradientLevels g{32767, 0, 0};
    const double unit_moment = 32767.0 * static_cast<double>(test::quanta_of(delta));
    auto echo_window = [&](TimelineBuilder &b, double top_from_now) { b.acquire(21, 20e-6, top_from_now - 200e-6); };
    struct Experiment {
        Case c;
        TimelineBuilder b;
        bool gradients;
    };
    std::vector<Experiment> experiments;
    for (const double pulse : {8.5e-6, 50e-6}) {
        TimelineBuilder b;
        b.pulse(pulse, 90, 0);
        b.acquire(10, 20e-6, 20e-6);
        experiments.push_back({{"FID after " + std::to_string(pulse * 1e6) + " us", 1000, 300, 2e-3}, b, false});
    }
    {
        TimelineBuilder b;
        b.pulse(p90, 90, 0);
        b.delay(tau - p90 / 2 - p180 / 2);
        b.pulse(p180, 180, 1);
        echo_window(b, tau - p180 / 2);
        experiments.push_back({{"spin echo", 200, 300, 2e-3}, b, false});
    }
    {
        TimelineBuilder b;
        b.pulse(p90, 90, 0);
        b.delay(0.2e-3);
        b.delay(delta, g);
        b.delay(tau - p90 / 2 - p180 / 2 - 0.2e-3 - delta);
        b.pulse(p180, 180, 1);
        b.delay(0.2e-3 - p180 / 2);
        b.delay(delta, g);
        echo_window(b, tau - 0.2e-3 - delta);
        experiments.push_back({{"pulsed-gradient spin echo", 200, 300, 2e-3}, b, true});
    }
    {
        TimelineBuilder b;
        b.pulse(p90, 90, 0);
        b.delay(0.2e-3);
        b.delay(delta, g);
        b.delay(tau - p90 - 0.2e-3 - delta);
        b.pulse(p90, 90, 0);
        b.delay(5e-3 - p90);
        b.pulse(p90, 90, 0);
        b.delay(0.2e-3 - p90 / 2);
        b.delay(delta, g);
        echo_window(b, tau - 0.2e-3 - delta);
        experiments.push_back({{"stimulated echo", 200, 300, 2e-3}, b, true});
    }
    for (const Experiment &e : experiments) {
        Sample s = line_sample(e.c.width_hz, e.c.spacing_hz);
        s.gradient_t_per_m[0] = 0.1;
        s.length_m = {1.0, 1.0, 1.0};
        const std::vector<Complex> data = simulate(s, e.b);
        const std::vector<Complex> exact =
            exact_ensemble(e.b.pass, e.c.width_hz, 10.0, 10.0, 40000, e.gradients ? 8 : 1, unit_moment);
        EXPECT_LT(largest_difference(data, exact), e.c.tolerance) << e.c.name << " on " << e.c.width_hz << " Hz";
    }
}

TEST(LineInPulses, WithoutALineTheGroupsChangeNothing)
{
    // No line, no groups: the spacing leaves every point as it was, bit for bit (the exact
    // ensemble of one isochromat agrees to rounding).
    const TimelineBuilder b = train(true, 81, 162, 20);
    const std::vector<Complex> plain = simulate(line_sample(0, 0), b);
    const std::vector<Complex> keyed = simulate(line_sample(0, 100), b);
    ASSERT_EQ(plain.size(), keyed.size());
    for (std::size_t j = 0; j < plain.size(); ++j) {
        EXPECT_EQ(plain[j].real(), keyed[j].real()) << "echo " << j + 1;
        EXPECT_EQ(plain[j].imag(), keyed[j].imag()) << "echo " << j + 1;
    }
    EXPECT_LT(largest_difference(keyed, exact_ensemble(b.pass, 0, 10.0, 10.0, 1)), 1e-12);
}

TEST(LineInPulses, GroupsBeyondWhatARunHoldsAreRefused)
{
    // A spacing far finer than any train needs would ask for millions of groups, and groups
    // times the nodes of a broad distribution for millions of phase graphs: refused, with the key
    // to change, before anything is simulated.
    Sample fine = line_sample(1000, 0.001);
    EXPECT_THROW(
        {
            try {
                SpinSystem spins(fine, kQuantumS, 0.0);
            } catch (const SimulationError &e) {
                EXPECT_STREQ(e.what(), "the line's groups 0.001 Hz apart would be more than 20000; give a larger "
                                       "line_group_spacing_hz");
                throw;
            }
        },
        SimulationError);
    Sample spread = line_sample(1000, 10);
    spread.components[0].t2_spread_decades = 2.0;
    try {
        SpinSystem spins(spread, kQuantumS, 0.0);
        ADD_FAILURE() << "132 nodes times 1,021 groups were taken";
    } catch (const SimulationError &e) {
        EXPECT_NE(std::string(e.what()).find("phase graphs; give a larger line_group_spacing_hz"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace seqsim
