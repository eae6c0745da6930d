// The magnet's line during the pulses, against an exact ensemble of isochromats: each isochromat
// of the Lorentzian line turned about its own effective field (B1 and its own offset) through every
// pulse, precessing at its offset between them, and, where gradients play, spread over positions
// whose gradient phases average every coherence but the refocused one.
#include "seqsim/run_pass.h"
#include "seqsim/spin_system.h"
#include "timeline_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace seqsim {
namespace {

using test::kQuantumS;
using test::one_component;
using test::TimelineBuilder;

constexpr double kPi = std::numbers::pi;
using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;

Matrix turn_about(const Vector &n, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    return {{{c + t * n[0] * n[0], t * n[0] * n[1] - s * n[2], t * n[0] * n[2] + s * n[1]},
             {t * n[0] * n[1] + s * n[2], c + t * n[1] * n[1], t * n[1] * n[2] - s * n[0]},
             {t * n[0] * n[2] - s * n[1], t * n[1] * n[2] + s * n[0], c + t * n[2] * n[2]}}};
}

Vector turned(const Matrix &r, const Vector &m)
{
    return {r[0][0] * m[0] + r[0][1] * m[1] + r[0][2] * m[2], r[1][0] * m[0] + r[1][1] * m[1] + r[1][2] * m[2],
            r[2][0] * m[0] + r[2][1] * m[1] + r[2][2] * m[2]};
}

// The pass played on isochromats at offsets d = gamma tan(theta), theta on `count` midpoints of
// (-pi/2, pi/2) (each the same share of the Lorentzian), and on `positions` positions whose phase
// in a gradient step is 2 pi p / positions per unit of `unit_moment` (level x quanta): the mean of
// every coherence whose moment is not a multiple of `positions` units is exactly 0. Relaxation
// with T1 and T2. Returns the signal of each point as the receiver reads it at phase 0 (i M+).
std::vector<Complex> exact_ensemble(const PassTimeline &pass, double width_hz, double t1, double t2, int count,
                                    int positions = 1, double unit_moment = 1.0)
{
    std::size_t total = 0;
    for (const AcquisitionWindow &w : pass.windows) total += static_cast<std::size_t>(w.points);
    std::vector<Complex> sum(total);
    const double gamma = kPi * width_hz;
    const int n = width_hz > 0 ? count : 1;
    for (int i = 0; i < n; ++i) {
        const double d = width_hz > 0 ? gamma * std::tan(kPi * ((i + 0.5) / n - 0.5)) : 0.0;
        for (int p = 0; p < positions; ++p) {
            const double phase_per_moment = 2 * kPi * p / positions / unit_moment;
            Vector m{0, 0, 1};
            auto precess = [&](double t, double extra_phase) {
                const double a = d * t + extra_phase, c = std::cos(a), s = std::sin(a);
                const double e2 = std::exp(-t / t2), e1 = std::exp(-t / t1);
                m = {e2 * (c * m[0] - s * m[1]), e2 * (s * m[0] + c * m[1]), 1 + (m[2] - 1) * e1};
            };
            std::size_t point = 0, window = 0;
            int in_window = 0;
            for (const TimelineStep &step : pass.steps) {
                const double start = static_cast<double>(step.start_quanta) * kQuantumS;
                const double length = static_cast<double>(step.quanta) * kQuantumS;
                if (step.rf) {
                    const double b1 = step.pulse.nutation_rad / length;
                    const Vector field{b1 * std::cos(step.pulse.phase_rad), b1 * std::sin(step.pulse.phase_rad), d};
                    const double strength = std::sqrt(field[0] * field[0] + field[1] * field[1] + field[2] * field[2]);
                    m = turned(turn_about({field[0] / strength, field[1] / strength, field[2] / strength},
                                         strength * length),
                              m);
                    continue;
                }
                const double moment = static_cast<double>(step.gradient[0]) * static_cast<double>(step.quanta);
                // Points within the step, then the rest of it.
                double done = 0.0;
                while (window < pass.windows.size()) {
                    const AcquisitionWindow &w = pass.windows[window];
                    const double at = w.point_s(in_window) - start;
                    if (at >= length) break;
                    const double dt = at - done;
                    precess(dt, phase_per_moment * moment * dt / length);
                    done = at;
                    sum[point++] += Complex(0.0, 1.0) * Complex(m[0], m[1]);
                    if (++in_window == w.points) {
                        in_window = 0;
                        ++window;
                    }
                }
                precess(length - done, phase_per_moment * moment * (length - done) / length);
            }
        }
    }
    for (Complex &s : sum) s /= static_cast<double>(n) * positions;
    return sum;
}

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
    struct Train {
        Case c;
        bool cp;
        double flip180;
    };
    const Train trains[] = {
        {{"CPMG", 200, 500, 2e-3}, false, 180},
        {{"CPMG 10 % short", 200, 500, 2e-3}, false, 162},
        {{"CP", 200, 100, 2e-3}, true, 180},
        {{"CP 10 % short", 200, 100, 2e-3}, true, 162},
        {{"CPMG", 1000, 500, 2e-3}, false, 180},
        {{"CPMG 10 % short", 1000, 500, 2e-3}, false, 162},
        {{"CP", 1000, 100, 2e-3}, true, 180},
        {{"CP 10 % short", 1000, 100, 2e-3}, true, 162},
    };
    for (const Train &t : trains) {
        const double flip90 = t.flip180 / 2;
        const TimelineBuilder b = train(t.cp, flip90, t.flip180, 100);
        const std::vector<Complex> data = simulate(line_sample(t.c.width_hz, t.c.spacing_hz), b);
        const std::vector<Complex> exact = exact_ensemble(b.pass, t.c.width_hz, 10.0, 10.0, 40000);
        std::printf("%s on %g Hz: %.3g\n", t.c.name.c_str(), t.c.width_hz, largest_difference(data, exact));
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
        std::printf("%s on %g Hz: %.3g\n", e.c.name.c_str(), e.c.width_hz, largest_difference(data, exact));
        EXPECT_LT(largest_difference(data, exact), e.c.tolerance) << e.c.name << " on " << e.c.width_hz << " Hz";
    }
}

TEST(LineInPulses, DISABLED_Explore)
{
    const char *env = std::getenv("EXPLORE");
    if (!env) return;
    double width = 0, spacing = 0, flip = 0; int cp = 0, n = 40000;
    std::sscanf(env, "%lf %lf %d %lf %d", &width, &spacing, &cp, &flip, &n);
    const TimelineBuilder b = train(cp, flip / 2, flip, 100);
    auto t0 = std::chrono::steady_clock::now();
    const std::vector<Complex> data = simulate(line_sample(width, spacing), b);
    auto t1 = std::chrono::steady_clock::now();
    const std::vector<Complex> exact = exact_ensemble(b.pass, width, 10.0, 10.0, n);
    std::printf("width %g spacing %g cp %d flip %g n %d: diff %.3g, groups %zu, %.3f s\n", width, spacing, cp, flip, n,
                largest_difference(data, exact), line_quadrature(width, spacing, kPi / 2 / 8.5e-6).groups.size() + 1,
                std::chrono::duration<double>(t1 - t0).count());
}
}  // namespace
}  // namespace seqsim
