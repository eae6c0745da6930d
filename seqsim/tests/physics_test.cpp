// The spins and the receiver against closed forms of NMR and against independent simulations
// (the Bloch equations integrated step by step; an ensemble of isochromats).
#include "seqsim/run_pass.h"
#include "seqsim/spin_system.h"
#include "timeline_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace seqsim {
namespace {

using test::kQuantumS;
using test::one_component;
using test::TimelineBuilder;

constexpr double kPi = std::numbers::pi;
using Vector = std::array<double, 3>;

std::vector<Complex> receive(const Sample &sample, const TimelineBuilder &b, double resonance_offset_hz = 0.0)
{
    SpinSystem spins(sample, kQuantumS, resonance_offset_hz);
    std::vector<Complex> data(b.data_points());
    run_pass(spins, b.pass, data, Complex());
    return data;
}

Vector cross(const Vector &a, const Vector &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// dM/dt = Omega(t) x M by fourth-order Runge-Kutta: an independent road to a pulse's rotation.
Vector integrate_bloch(Vector m, double duration_s, const std::function<Vector(double)> &omega, int steps)
{
    const double h = duration_s / steps;
    auto f = [&](double t, const Vector &v) { return cross(omega(t), v); };
    auto add = [](const Vector &a, const Vector &b, double s) {
        return Vector{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]};
    };
    for (int i = 0; i < steps; ++i) {
        const double t = i * h;
        const Vector k1 = f(t, m), k2 = f(t + h / 2, add(m, k1, h / 2)), k3 = f(t + h / 2, add(m, k2, h / 2)),
                     k4 = f(t + h, add(m, k3, h));
        for (int a = 0; a < 3; ++a) m[a] += h / 6 * (k1[a] + 2 * k2[a] + 2 * k3[a] + k4[a]);
    }
    return m;
}

TEST(Physics, FreeInductionDecayOfEachFlipAngle)
{
    // First point: M0 sin(flip) exp(-t/T2) exp(-pi w t), t from the pulse's centre; real at
    // receiver phase 0. 180 degrees gives nothing.
    struct Case {
        double flip_degrees;
        double line_width_hz;
    };
    for (const Case c : {Case{30, 0}, Case{90, 0}, Case{90, 50}, Case{150, 0}, Case{180, 0}, Case{270, 50}}) {
        Sample s = one_component(1.0, 0.1, 0.05);
        s.line_width_hz = c.line_width_hz;
        TimelineBuilder b;
        b.delay(1e-3);
        b.pulse(10e-6, c.flip_degrees, 0);
        b.acquire(8, 10e-6, 20e-6);
        const std::vector<Complex> data = receive(s, b);
        for (int j = 0; j < 8; ++j) {
            const double t = 5e-6 + 20e-6 + j * 10e-6;
            const double expected = std::sin(c.flip_degrees * kPi / 180) * std::exp(-t / 0.05) *
                                    std::exp(-kPi * c.line_width_hz * t);
            EXPECT_NEAR(data[j].real(), expected, 1e-12) << c.flip_degrees << " degrees, point " << j;
            EXPECT_NEAR(data[j].imag(), 0.0, 1e-12) << c.flip_degrees << " degrees, point " << j;
        }
    }
}

TEST(Physics, OffResonancePulseAndPrecessionMatchTheBlochEquations)
{
    // A 90-degree pulse (25 kHz of B1) on a component 20 kHz off resonance, and on a line detuned
    // by 7 kHz from the reference: the rotation against the Bloch equations integrated through
    // the pulse; then the signal turns at the offset and decays with T2 and the line.
    struct Case {
        double offset_hz, detuning_hz;
        int phase;
    };
    for (const Case c : {Case{20e3, 0.0, 0}, Case{-5e3, 0.0, 1}, Case{3e3, 7e3, 2}}) {
        Sample s = one_component(1.0, 1e3, 1e3);
        s.components[0].offset_hz = c.offset_hz;
        s.line_width_hz = 30.0;
        TimelineBuilder b;
        b.delay(100e-6);
        b.pulse(10e-6, 90, c.phase, c.detuning_hz);
        b.acquire(16, 5e-6, 15e-6);
        const std::vector<Complex> data = receive(s, b);

        const double b1 = (kPi / 2) / 10e-6, w = 2 * kPi * c.offset_hz, wd = 2 * kPi * c.detuning_hz;
        const double phase = c.phase * kPi / 2;
        const Vector m = integrate_bloch(
            {0, 0, 1}, 10e-6,
            [&](double t) {
                const double p = phase + wd * (100e-6 + t);
                return Vector{b1 * std::cos(p), b1 * std::sin(p), w};
            },
            20000);
        for (int j = 0; j < 16; ++j) {
            const double after_pulse = 15e-6 + j * 5e-6;
            const double t_from_centre = 5e-6 + after_pulse;
            const Complex expected = Complex(0, 1) * Complex(m[0], m[1]) * std::polar(1.0, w * after_pulse) *
                                     std::exp(-t_from_centre / 1e3) * std::exp(-kPi * 30.0 * t_from_centre);
            EXPECT_NEAR(std::abs(data[j] - expected), 0.0, 2e-6) << c.offset_hz << " Hz, point " << j;
        }
    }
}

TEST(Physics, HahnEchoTopAndShape)
{
    // 90x - TAU - 180y - TAU: M0 exp(-2 TAU/T2) at the top, exp(-pi w |t - 2 TAU|) around it.
    const double tau = 2e-3, t2 = 0.03, width = 200.0;
    Sample s = one_component(1.0, 0.5, t2);
    s.line_width_hz = width;
    s.components[0].offset_hz = 0.0;
    TimelineBuilder b;
    b.pulse(10e-6, 90, 0);
    b.delay(tau - 5e-6 - 10e-6);
    b.pulse(20e-6, 180, 1);
    const double echo_from_now = tau - 10e-6;
    b.acquire(21, 20e-6, echo_from_now - 10 * 20e-6);
    const std::vector<Complex> data = receive(s, b);
    for (int j = 0; j < 21; ++j) {
        const double t = 2 * tau + (j - 10) * 20e-6;
        const double expected = std::exp(-t / t2) * std::exp(-kPi * width * std::fabs(t - 2 * tau));
        EXPECT_NEAR(data[j].real(), expected, 1e-12) << "point " << j;
        EXPECT_NEAR(data[j].imag(), 0.0, 1e-12) << "point " << j;
    }
}

// The same CPMG train on an ensemble of isochromats, each a magnetisation vector turned by
// rotation matrices: the pulses as the runner plays them (half the pulse's precession, the
// rotation, the other half), the Lorentzian line by quadrature over its quantiles.
std::vector<double> isochromat_echoes(double flip90, double flip_refocus, double tau, int echoes, double t1,
                                      double t2, double width_hz, int isochromats)
{
    std::vector<Complex> sum(static_cast<std::size_t>(echoes));
    const double p90 = 10e-6, p180 = 20e-6, half = kPi * width_hz;
    const int n = width_hz > 0 ? isochromats : 1;
    for (int i = 0; i < n; ++i) {
        const double delta = width_hz > 0 ? half * std::tan(kPi * ((i + 0.5) / n - 0.5)) : 0.0;
        Vector m{0, 0, 1};
        auto relax = [&](double t) {
            const double c = std::cos(delta * t), s = std::sin(delta * t);
            const double e2 = std::exp(-t / t2), e1 = std::exp(-t / t1);
            m = {e2 * (c * m[0] - s * m[1]), e2 * (s * m[0] + c * m[1]), 1 + (m[2] - 1) * e1};
        };
        auto rotate = [&](double flip, double phase) {
            const Vector axis{std::cos(phase), std::sin(phase), 0};
            const double c = std::cos(flip), s = std::sin(flip);
            const Vector k = cross(axis, m);
            const double d = axis[0] * m[0] + axis[1] * m[1];
            for (int a = 0; a < 3; ++a) m[a] = m[a] * c + k[a] * s + axis[a] * d * (1 - c);
        };
        relax(p90 / 2);
        rotate(flip90 * kPi / 180, 0);
        relax(p90 / 2);
        relax(tau - p90 / 2 - p180 / 2);
        for (int e = 0; e < echoes; ++e) {
            relax(p180 / 2);
            rotate(flip_refocus * kPi / 180, kPi / 2);
            relax(p180 / 2);
            relax(tau - p180 / 2);
            sum[e] += Complex(m[0], m[1]);
            relax(tau - p180 / 2);
        }
    }
    std::vector<double> magnitudes;
    for (const Complex &s : sum) magnitudes.push_back(std::abs(s) / n);
    return magnitudes;
}

TEST(Physics, ImperfectCpmgTrainMatchesAnIsochromatEnsemble)
{
    // 150-degree refocusing pulses: stimulated echoes mix into the train. Without a line the
    // ensemble is one isochromat and must agree to rounding; with one, to the quadrature's error.
    struct Case {
        double width_hz;
        double tolerance;
    };
    for (const Case c : {Case{0.0, 1e-12}, Case{300.0, 2e-4}}) {
        const double tau = 1e-3, t1 = 0.05, t2 = 0.02;
        const int echoes = 12;
        Sample s = one_component(1.0, t1, t2);
        s.line_width_hz = c.width_hz;
        TimelineBuilder b;
        b.pulse(10e-6, 90, 0);
        b.delay(tau - 5e-6 - 10e-6);
        for (int e = 0; e < echoes; ++e) {
            b.pulse(20e-6, 150, 1);
            b.acquire(1, 1e-6, tau - 10e-6);  // one point at the echo top
            b.delay(tau - 10e-6 - 1e-6);
        }
        const std::vector<Complex> data = receive(s, b);
        const std::vector<double> expected =
            isochromat_echoes(90, 150, tau, echoes, t1, t2, c.width_hz, 40000);
        for (int e = 0; e < echoes; ++e)
            EXPECT_NEAR(std::abs(data[e]), expected[e], c.tolerance) << c.width_hz << " Hz, echo " << e + 1;
    }
}

// An isochromat turned exactly through a hard pulse of length tp: about its own effective field,
// B1 at the pulse's phase and its offset d (rad/s).
void turn_exactly(Vector &m, double d, double tp, double flip, double phase)
{
    const double b1 = flip / tp;
    const Vector w{b1 * std::cos(phase), b1 * std::sin(phase), d};
    const double strength = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const Vector n{w[0] / strength, w[1] / strength, w[2] / strength};
    const double c = std::cos(strength * tp), s = std::sin(strength * tp);
    const Vector k = cross(n, m);
    const double along = n[0] * m[0] + n[1] * m[1] + n[2] * m[2];
    for (int a = 0; a < 3; ++a) m[a] = m[a] * c + k[a] * s + n[a] * along * (1 - c);
}

TEST(Physics, TheLineActsBetweenPulsesWithinTheErrorTheReadmeStates)
{
    // The line's offsets act in the halves around each pulse's rotation, not in the rotation: against
    // an ensemble whose isochromats turn exactly about their own effective fields (without
    // relaxation), the FID after a 90-degree pulse of length tp on a line of width w is high by
    // about 0.43 w tp, and a CPMG train of exact pulses on 200 Hz stays within 5e-3 of M0 (the
    // README's table, without the line's groups; line_pulse_test.cpp holds the groups).
    struct Case {
        double width_hz, pulse_s;
    };
    for (const Case c : {Case{200, 8.5e-6}, Case{1000, 8.5e-6}, Case{1000, 50e-6}}) {
        Sample s = one_component(1.0, 1e3, 1e3);
        s.line_width_hz = c.width_hz;
        TimelineBuilder b;
        b.pulse(c.pulse_s, 90, 0);
        b.acquire(10, 20e-6, 20e-6);
        const std::vector<Complex> data = receive(s, b);
        const int n = 200000;
        std::vector<Complex> ensemble(10);
        for (int i = 0; i < n; ++i) {
            const double d = kPi * c.width_hz * std::tan(kPi * ((i + 0.5) / n - 0.5));
            Vector m{0, 0, 1};
            turn_exactly(m, d, c.pulse_s, kPi / 2, 0);
            for (int j = 0; j < 10; ++j) {
                const double t = 20e-6 + j * 20e-6;
                ensemble[j] += Complex(m[0], m[1]) * std::polar(1.0 / n, d * t);
            }
        }
        for (int j = 0; j < 10; ++j) {
            // The receiver reads M+ turned by i; the ensemble's M+ is compared as it is.
            const double model = std::abs(data[j]), exact = std::abs(ensemble[j]);
            EXPECT_LT(std::fabs(model - exact), 0.45 * c.width_hz * c.pulse_s) << c.width_hz << " Hz, point " << j;
        }
    }
    {
        Sample s = one_component(1.0, 1e3, 1e3);
        s.line_width_hz = 200;
        const double tau = 250e-6, p90 = 8.5e-6, p180 = 17e-6;
        const int echoes = 50;
        TimelineBuilder b;
        b.pulse(p90, 90, 0);
        b.delay(tau - p90 / 2 - p180 / 2);
        for (int e = 0; e < echoes; ++e) {
            b.pulse(p180, 180, 1);
            b.acquire(1, 1e-6, tau - p180 / 2);
            b.delay(tau - p180 / 2 - 1e-6 - p180 / 2);
        }
        const std::vector<Complex> data = receive(s, b);
        const int n = 100000;
        std::vector<double> ensemble(echoes);
        std::vector<Complex> sum(echoes);
        for (int i = 0; i < n; ++i) {
            const double d = kPi * 200 * std::tan(kPi * ((i + 0.5) / n - 0.5));
            Vector m{0, 0, 1};
            auto precess = [&](double t) {
                const double cos_dt = std::cos(d * t), sin_dt = std::sin(d * t);
                m = {cos_dt * m[0] - sin_dt * m[1], sin_dt * m[0] + cos_dt * m[1], m[2]};
            };
            turn_exactly(m, d, p90, kPi / 2, 0);
            precess(tau - p90 / 2 - p180 / 2);
            for (int e = 0; e < echoes; ++e) {
                turn_exactly(m, d, p180, kPi, kPi / 2);
                precess(tau - p180 / 2);
                sum[e] += Complex(m[0], m[1]);
                precess(tau - p180 / 2 - p180 / 2);
            }
        }
        for (int e = 0; e < echoes; ++e)
            EXPECT_NEAR(std::abs(data[e]), std::abs(sum[e]) / n, 5e-3) << "echo " << e + 1;
    }
}

// gamma^2 G^2 delta^2 (Delta - delta/3): the diffusion weighting of two rectangular gradient
// pulses of length delta whose starts lie Delta apart.
double stejskal_tanner_b(double gamma_hz, double g_t_per_m, double delta, double big_delta)
{
    const double k = 2 * kPi * gamma_hz * g_t_per_m * delta;
    return k * k * (big_delta - delta / 3);
}

TEST(Physics, PulsedGradientSpinAndStimulatedEchoes)
{
    // A rectangular gradient of amplitude word 1000 at full scale, 1e-4 T/m per word: 0.1 T/m.
    const GradientLevels on{1000 * 32767, 0, 0};
    const double g = 0.1, delta = 1e-3, tau = 5e-3, tm = 40e-3, t1 = 0.3, t2 = 0.05, d = 2e-9;
    Sample s = one_component(1.0, t1, t2);
    s.gradient_t_per_m = {1e-4, 1e-4, 1e-4};
    s.length_m = {100.0, 100.0, 100.0};  // the unwanted echoes' sinc falls to 1e-6
    s.line_width_hz = 100.0;
    s.components[0].diffusion_m2_per_s = d;

    {  // spin echo: 90x, gradient, 180y at TAU, gradient, echo at 2 TAU
        TimelineBuilder b;
        b.pulse(10e-6, 90, 0);
        b.delay(1e-3 - 5e-6);
        b.delay(delta, on);
        b.delay(tau - 1e-3 - delta - 10e-6);
        b.pulse(20e-6, 180, 1);
        b.delay(1e-3 - 10e-6);
        b.delay(delta, on);
        b.acquire(1, 1e-6, tau - 1e-3 - delta);
        const std::vector<Complex> data = receive(s, b);
        const double expected =
            std::exp(-2 * tau / t2) * std::exp(-stejskal_tanner_b(s.gamma_hz_per_t, g, delta, tau) * d);
        EXPECT_NEAR(std::abs(data[0]) / expected, 1.0, 1e-9);
    }
    {  // stimulated echo: 90x, gradient, 90x at TAU, TM, 90x, gradient, echo TAU after the third
        TimelineBuilder b;
        b.pulse(10e-6, 90, 0);
        b.delay(1e-3 - 5e-6);
        b.delay(delta, on);
        b.delay(tau - 1e-3 - delta - 5e-6);
        b.pulse(10e-6, 90, 0);
        b.delay(tm - 10e-6);
        b.pulse(10e-6, 90, 0);
        b.delay(1e-3 - 5e-6);
        b.delay(delta, on);
        b.acquire(1, 1e-6, tau - 1e-3 - delta);
        const std::vector<Complex> data = receive(s, b);
        const double expected = 0.5 * std::exp(-2 * tau / t2) * std::exp(-tm / t1) *
                                std::exp(-stejskal_tanner_b(s.gamma_hz_per_t, g, delta, tau + tm) * d);
        EXPECT_NEAR(std::abs(data[0]) / expected, 1.0, 1e-5);
    }
}

TEST(Physics, StatesThatDiffusionWipesOutGiveNothingAndTheRestStaysExact)
{
    // 90x - TAU - 180y, then a short gradient pulse that leaves a moment k, and a window without
    // gradient around the line's echo top at 2 TAU. Its one state's signal at time t from the 90's
    // centre is M0 exp(-t/T2) sinc(k L/2) exp(-pi w |t - 2 TAU|) exp(-D k^2 (delta/3 + t - end)),
    // end the gradient's end. The strongest diffusion leaves exp(-100) at the first point and
    // nothing (exp(-600) a dwell) after it: the points before the echo top must be that, not
    // infinity times 0.
    const double tau = 1e-3, delta = 60e-6, dwell = 200e-6, t2 = 0.05, width = 200.0, g = 1.39;
    const int points = 10;
    for (const double d : {2.3e-9, 1e-3, 1e-2}) {
        Sample s = one_component(1.0, 0.1, t2);
        s.line_width_hz = width;
        s.gradient_t_per_m = {1e-3, 0.0, 0.0};
        s.length_m = {5e-5, 0.01, 0.01};
        s.components[0].diffusion_m2_per_s = d;
        TimelineBuilder b;
        b.pulse(10e-6, 90, 0);
        b.delay(tau - 5e-6 - 1e-6);
        b.pulse(2e-6, 180, 1);
        b.delay(delta, {1390 * 32767, 0, 0});
        const double end = tau + 1e-6 + delta;  // from the 90's centre
        b.acquire(points, dwell, 0.0);
        const std::vector<Complex> data = receive(s, b);
        const double k = 2 * kPi * s.gamma_hz_per_t * g * delta;
        const double x = k * s.length_m[0] / 2;
        for (int j = 0; j < points; ++j) {
            const double t = end + j * dwell;
            const double expected = std::exp(-t / t2) * std::sin(x) / x *
                                    std::exp(-kPi * width * std::fabs(t - 2 * tau)) *
                                    std::exp(-d * k * k * (delta / 3 + t - end));
            ASSERT_TRUE(std::isfinite(data[j].real()) && std::isfinite(data[j].imag()))
                << d << ", point " << j;
            EXPECT_NEAR(data[j].real(), expected, 1e-9 * std::fabs(expected)) << d << ", point " << j;
            EXPECT_NEAR(data[j].imag(), 0.0, 1e-9 * std::fabs(expected)) << d << ", point " << j;
        }
    }
}

TEST(Physics, FidInAGradientIsTheSampleProfile)
{
    // Read out in a constant gradient: M0 sinc(k L/2) exp(-t/T2) exp(-D k^2 t/3), k = gamma G t.
    const double g = 0.01, length = 0.01, t2 = 0.02, d = 2.3e-9;
    Sample s = one_component(1.0, 0.04, t2);
    s.gradient_t_per_m = {0.0, 1e-5, 0.0};
    s.length_m = {0.003, length, 0.003};
    s.components[0].diffusion_m2_per_s = d;
    TimelineBuilder b;
    b.pulse(10e-6, 90, 0);
    b.acquire(64, 20e-6, 0.0, 0, {0, 1000 * 32767, 0});
    const std::vector<Complex> data = receive(s, b);
    for (int j = 0; j < 64; ++j) {
        const double t = j * 20e-6;  // from the start of the gradient, the end of the pulse
        const double k = 2 * kPi * s.gamma_hz_per_t * g * t;
        const double x = k * length / 2;
        const double profile = x == 0 ? 1.0 : std::sin(x) / x;
        const double expected = profile * std::exp(-(t + 5e-6) / t2) * std::exp(-d * k * k * t / 3);
        EXPECT_NEAR(std::abs(data[j]), std::fabs(expected), 1e-12) << "point " << j;
    }
}

TEST(Physics, InversionRecoveryAndComponentsThatAdd)
{
    // Mz after a 180-degree pulse: M0 (1 - 2 exp(-t/T1)) for each component, summed.
    Sample s = one_component(0.6, 0.2, 0.1);
    s.components.push_back({"b", 0.4, 1.5, 0.3, 0.0, 0.0});
    for (const double t : {0.0, 0.01, 0.1, 0.5, 2.0}) {
        SpinSystem spins(s, kQuantumS, 0.0);
        spins.precess(test::quanta_of(10e-6), {}, {}, false);
        spins.rotate({20e-6, kPi, 0.0, 0.0, 0.0});
        spins.precess(test::quanta_of(10e-6), {}, {}, false);
        spins.precess(test::quanta_of(t), {});
        const double expected =
            0.6 * (1 - 2 * std::exp(-(t + 10e-6) / 0.2)) + 0.4 * (1 - 2 * std::exp(-(t + 10e-6) / 1.5));
        EXPECT_NEAR(spins.longitudinal_signal(), expected, 1e-12) << t << " s";
        EXPECT_NEAR(std::abs(spins.transverse_signal()), 0.0, 1e-12);
    }
}

TEST(Physics, PhaseCycleAddsTheSignalAndCancelsTheReceiverOffset)
{
    // Four scans of a pulse and an FID with "0213" on transmitter and receiver: the signal adds
    // four times, the DC offset (added before the receiver phase) cancels exactly; a single scan
    // keeps it.
    const Sample s = one_component(1.0, 0.01, 0.01);
    const Complex offset(0.05, 0.05);
    SpinSystem spins(s, kQuantumS, 0.0);
    std::vector<Complex> cycled(32), single(32);
    for (const int phase : {0, 2, 1, 3}) {
        TimelineBuilder b;
        b.delay(0.5);  // fifty T1: back at equilibrium
        b.pulse(10e-6, 90, phase);
        b.acquire(32, 10e-6, 20e-6, phase);
        run_pass(spins, b.pass, cycled, offset);
        if (phase == 0) {
            SpinSystem once(s, kQuantumS, 0.0);
            run_pass(once, b.pass, single, offset);
        }
    }
    for (int j = 0; j < 32; ++j) {
        EXPECT_NEAR(std::abs(cycled[j] - 4.0 * (single[j] - offset)), 0.0, 1e-12) << "point " << j;
        const double t = 5e-6 + 20e-6 + j * 10e-6;
        EXPECT_NEAR(single[j].real(), std::exp(-t / 0.01) + 0.05, 1e-12);
        EXPECT_NEAR(single[j].imag(), 0.05, 1e-12);
    }
    EXPECT_EQ(receiver_turn(1), Complex(0, -1));
    EXPECT_EQ(receiver_turn(3), Complex(0, 1));
}

TEST(Physics, PointsOutsideThePassAreTakenAtItsEdgesAndCounted)
{
    const Sample s = one_component(1.0, 0.1, 0.05);
    TimelineBuilder b;
    b.pulse(10e-6, 90, 0);
    b.acquire(4, 10e-6, 0.0);
    b.pass.windows[0].first_point_s = -15e-6;  // the first point before the pass (at -15 us)
    b.pass.windows[0].dwell_s = 30e-6;         // the last one after its end (75 us; the pass ends at 50)
    SpinSystem spins(s, kQuantumS, 0.0);
    std::vector<Complex> data(4);
    const PassResult r = run_pass(spins, b.pass, data, Complex());
    EXPECT_EQ(r.points_outside, 2);
    EXPECT_NEAR(std::abs(data[0]), 0.0, 1e-15);  // taken at the start: no transverse signal yet
    EXPECT_NEAR(data[1].real(), std::exp(-10e-6 / 0.05), 1e-12);  // 15 us: 10 us after the pulse's centre
    EXPECT_NEAR(data[2].real(), std::exp(-40e-6 / 0.05), 1e-12);
    EXPECT_NEAR(data[3].real(), std::exp(-45e-6 / 0.05), 1e-12);  // taken at the pass's end, 50 us
}

TEST(Physics, EchoTopOfEachWindow)
{
    // The echo of a Hahn echo lies where its coherence refocuses; an FID's before its window.
    Sample s = one_component(1.0, 0.5, 0.05);
    s.line_width_hz = 100.0;
    TimelineBuilder b;
    b.pulse(10e-6, 90, 0);
    b.acquire(10, 10e-6, 30e-6);  // FID: the top is the pulse's centre, 35 us before point 0
    b.delay(1e-3 - 5e-6 - 130e-6 - 10e-6);
    b.pulse(20e-6, 180, 1);
    b.acquire(20, 10e-6, 1e-3 - 10e-6 - 73e-6);  // the echo at 2 ms: 7.3 points into the window
    SpinSystem spins(s, kQuantumS, 0.0);
    std::vector<Complex> data(b.data_points());
    const PassResult r = run_pass(spins, b.pass, data, Complex());
    ASSERT_TRUE(r.echoes[0].found);
    EXPECT_NEAR(r.echoes[0].top_point, -3.5, 1e-9);
    ASSERT_TRUE(r.echoes[1].found);
    EXPECT_NEAR(r.echoes[1].top_point, 7.3, 1e-9);
}

TEST(Physics, GradientMomentsBeyondTheLabelsAreRefused)
{
    Sample s = one_component(1.0, 1.0, 1.0);
    s.gradient_t_per_m = {1e-6, 0, 0};
    SpinSystem spins(s, kQuantumS, 0.0);
    spins.rotate({10e-6, kPi / 2, 0, 0, 0});
    const GradientLevels huge{int64_t{1} << 40, 0, 0};
    EXPECT_THROW(spins.precess(int64_t{1} << 30, huge), SimulationError);
}

TEST(Physics, SpinsThatNeedMoreStatesThanTheyMayHoldAreRefused)
{
    // Refocusing pulses of 150 degrees breed states with every echo; two components hold
    // theirs each. Below what the train needs, the pulse that passes the bound is refused.
    Sample s = one_component(1.0, 0.5, 0.2);
    s.components.push_back({"b", 0.5, 0.3, 0.1, 40.0, 0.0});
    TimelineBuilder b;
    b.pulse(10e-6, 90, 0);
    b.delay(1e-3 - 15e-6);
    for (int e = 0; e < 12; ++e) {
        b.pulse(20e-6, 150, 1);
        b.delay(2e-3 - 20e-6);
    }
    SpinSystem enough(s, kQuantumS, 0.0);
    run_pass(enough, b.pass, {}, Complex());
    const std::size_t needed = enough.state_count();
    ASSERT_GT(needed, 40u);
    SpinSystem bounded(s, kQuantumS, 0.0, needed - 1);
    try {
        run_pass(bounded, b.pass, {}, Complex());
        ADD_FAILURE() << "held more than " << needed - 1 << " states";
    } catch (const SimulationError &e) {
        EXPECT_EQ(std::string(e.what()), "the spins need more than the " + std::to_string(needed - 1) +
                                             " configuration states seqsim holds (the phase graphs of its 2 "
                                             "components)");
    }
}

}  // namespace
}  // namespace seqsim
