// The b-value of a gradient timeline against the closed forms of Stejskal and Tanner, with the
// ramps of Price's trapezoids, along the spin-echo and the stimulated-echo pathways.
#include "b_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kGamma = 42.577478e6;  // Hz/T, 1H
constexpr double kRowUs = 0.5;          // the ramps' rows: fine steps that approach a straight ramp

// A timeline: a 90-degree pulse at 0, pulses of the given flips at the given centres, and
// trapezoidal gradient pulses on X (start, ramp, flat, amplitude), each ramp played as rows.
struct Timeline {
    seqdata::ProgramTiming timing;

    Timeline()
    {
        timing.pulses.push_back({-5.0, 10.0, 100, 90.0});
        timing.gradient.push_back({-100.0, {}});
    }
    void pulse(double centre_us, double flip_deg) { timing.pulses.push_back({centre_us - 5.0, 10.0, 100, flip_deg}); }
    void trapezoid(double start_us, double ramp_us, double flat_us, double output)
    {
        const int rows = static_cast<int>(ramp_us / kRowUs);
        auto level = [&](double at_us, double v) { timing.gradient.push_back({at_us, {v, 0.0, 0.0}}); };
        // Each row holds the ramp's value at the row's middle, so the staircase has the ramp's area.
        for (int r = 0; r < rows; ++r) level(start_us + r * kRowUs, output * (r + 0.5) / rows);
        level(start_us + ramp_us, output);
        for (int r = 0; r < rows; ++r) level(start_us + ramp_us + flat_us + r * kRowUs, output * (rows - r - 0.5) / rows);
        level(start_us + 2 * ramp_us + flat_us, 0.0);
    }
};

// Price's b for two trapezoids: rise `ramp`, `delta` from the start of the rise to the start of
// the fall, leading edges `big_delta` apart (seconds, G in T/m).
double price_b(double g, double ramp, double delta, double big_delta)
{
    const double k = 2 * std::numbers::pi * kGamma * g;
    return k * k * (delta * delta * (big_delta - delta / 3) + std::pow(ramp, 3) / 30 - delta * ramp * ramp / 6);
}

TEST(BValue, SpinEchoAgainstStejskalTannerWithRamps)
{
    const double calibration = 4e-5;  // T/m per unit of output
    for (double ramp_us : {0.0, 100.0, 300.0}) {
        Timeline t;
        const double g = 10000.0;
        t.trapezoid(1000.0, ramp_us, 2000.0, g);
        t.pulse(10000.0, 180.0);
        t.trapezoid(12000.0, ramp_us, 2000.0, g);
        const double b = seqdata::b_value(t.timing, 20000e-6, {calibration, calibration, calibration}, kGamma);
        const double expected = price_b(g * calibration, ramp_us * 1e-6, (ramp_us + 2000.0) * 1e-6, 11000e-6);
        EXPECT_NEAR(b / expected, 1.0, 2e-5) << "ramp " << ramp_us << " us";
    }
}

TEST(BValue, ARefocusingPulseTurnsTheDephasingAndAStoredCoherenceDephasesNoFurther)
{
    const double c = 4e-5, g = 8000.0;
    // Without the 180-degree pulse the second lobe adds to the first: no echo, and the integral
    // of k^2 grows past the closed form of the refocused pair.
    Timeline unrefocused;
    unrefocused.trapezoid(1000.0, 100.0, 2000.0, g);
    unrefocused.trapezoid(12000.0, 100.0, 2000.0, g);
    Timeline spin_echo;
    spin_echo.trapezoid(1000.0, 100.0, 2000.0, g);
    spin_echo.pulse(10000.0, 180.0);
    spin_echo.trapezoid(12000.0, 100.0, 2000.0, g);
    const double b_spin_echo = seqdata::b_value(spin_echo.timing, 20000e-6, {c, c, c}, kGamma);
    EXPECT_GT(seqdata::b_value(unrefocused.timing, 20000e-6, {c, c, c}, kGamma), 3 * b_spin_echo);

    // Stimulated echo: 90 - lobe - 90 (stored) - a spoiler in the storage - 90 - lobe. The spoiler
    // counts nothing, and the pair refocuses as the spin echo's with the same leading-edge gap.
    Timeline stimulated;
    stimulated.trapezoid(1000.0, 100.0, 2000.0, g);
    stimulated.pulse(5000.0, 90.0);
    stimulated.trapezoid(6000.0, 100.0, 1000.0, 3 * g);
    stimulated.pulse(9000.0, 90.0);
    stimulated.trapezoid(12000.0, 100.0, 2000.0, g);
    const double b = seqdata::b_value(stimulated.timing, 20000e-6, {c, c, c}, kGamma);
    EXPECT_NEAR(b / price_b(g * c, 100e-6, 2100e-6, 11000e-6), 1.0, 2e-5);
}

TEST(BValue, TheCalibrationOfEachAxisAndTheNucleus)
{
    Timeline t;
    t.trapezoid(1000.0, 0.0, 2000.0, 1000.0);
    t.pulse(10000.0, 180.0);
    t.trapezoid(12000.0, 0.0, 2000.0, 1000.0);
    const double on_x = seqdata::b_value(t.timing, 20000e-6, {1e-4, 0.0, 0.0}, kGamma);
    EXPECT_EQ(seqdata::b_value(t.timing, 20000e-6, {0.0, 1e-4, 1e-4}, kGamma), 0.0);
    EXPECT_NEAR(seqdata::b_value(t.timing, 20000e-6, {2e-4, 0.0, 0.0}, kGamma) / on_x, 4.0, 1e-12);
    EXPECT_NEAR(seqdata::b_value(t.timing, 20000e-6, {1e-4, 0.0, 0.0}, kGamma / 2) / on_x, 0.25, 1e-12);
}

TEST(InversionTime, FromTheInversionPulseToTheReadPulse)
{
    seqdata::ProgramTiming t;
    t.pulses.push_back({0.0, 17.0, 800, 180.0});
    t.pulses.push_back({50017.0, 8.5, 800, 90.0});
    EXPECT_NEAR(seqdata::inversion_time_s(t), (50017.0 + 4.25 - 8.5) * 1e-6, 1e-15);
    t.pulses.front().flip_deg = 90.0;  // no inversion: a spin echo's first pulse
    EXPECT_LT(seqdata::inversion_time_s(t), 0.0);
}

}  // namespace
