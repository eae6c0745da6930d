// line_groups_bench [REPEATS] [ISOCHROMATS]: what the line's offset groups cost and how near they
// come to the exact ensemble. For each case of seqsim's README table (FIDs after 8.5 and 50 us
// pulses on 1 kHz; a spin echo, pgse and pgste on 200 Hz; CP and CPMG trains of 100 echoes, TAU
// 250 us, pulses of 8.5 and 17 us, exact or 10 % short, on 200 Hz and 1 kHz lines) and each spacing
// of the groups at the line's centre: the groups, the median computing time of the phase graphs,
// and the largest difference over the points from an ensemble of ISOCHROMATS isochromats (default
// 160,000) turned exactly through every pulse. Spacing 0 is the line between the pulses only.
#include "seqsim/line_quadrature.h"
#include "seqsim/run_pass.h"
#include "seqsim/spin_system.h"

#include "exact_ensemble.h"
#include "timeline_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

using seqsim::Complex;
using seqsim::test::TimelineBuilder;

TimelineBuilder train(bool cp, double flip180)
{
    const double tau = 250e-6, p90 = 8.5e-6, p180 = 17e-6;
    TimelineBuilder b;
    b.pulse(p90, flip180 / 2, 0);
    b.delay(tau - p90 / 2 - p180 / 2);
    for (int e = 0; e < 100; ++e) {
        b.pulse(p180, flip180, cp ? 0 : 1);
        b.acquire(1, 1e-6, tau - p180 / 2);
        b.delay(tau - p180 / 2 - 1e-6 - p180 / 2);
    }
    return b;
}

// The FID over its first 200 us after a 90-degree pulse; a Hahn echo, a pulsed-gradient spin echo
// and a stimulated echo (gradients of 1 ms) over 400 us about their tops.
TimelineBuilder fid(double pulse_s)
{
    TimelineBuilder b;
    b.pulse(pulse_s, 90, 0);
    b.acquire(10, 20e-6, 20e-6);
    return b;
}

TimelineBuilder echo(int kind)
{
    const double p90 = 8.5e-6, p180 = 17e-6, tau = 2e-3, delta = 1e-3;
    const seqsim::GradientLevels g{32767, 0, 0};
    TimelineBuilder b;
    b.pulse(p90, 90, 0);
    if (kind == 0) {
        b.delay(tau - p90 / 2 - p180 / 2);
        b.pulse(p180, 180, 1);
        b.acquire(21, 20e-6, tau - p180 / 2 - 200e-6);
        return b;
    }
    b.delay(0.2e-3);
    b.delay(delta, g);
    if (kind == 1) {
        b.delay(tau - p90 / 2 - p180 / 2 - 0.2e-3 - delta);
        b.pulse(p180, 180, 1);
        b.delay(0.2e-3 - p180 / 2);
    } else {
        b.delay(tau - p90 - 0.2e-3 - delta);
        b.pulse(p90, 90, 0);
        b.delay(5e-3 - p90);
        b.pulse(p90, 90, 0);
        b.delay(0.2e-3 - p90 / 2);
    }
    b.delay(delta, g);
    b.acquire(21, 20e-6, tau - 0.2e-3 - delta - 200e-6);
    return b;
}

}  // namespace

int main(int argc, char **argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int isochromats = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 160000;
    struct Case {
        const char *name;
        TimelineBuilder b;
        double width_hz;
        std::vector<double> spacings_hz;
        bool gradients = false;
    };
    const Case cases[] = {
        {"FID, 8.5 us pulse", fid(8.5e-6), 1000, {0, 300}},
        {"FID, 50 us pulse", fid(50e-6), 1000, {0, 300, 100}},
        {"spin echo", echo(0), 200, {0, 300}},
        {"pgse", echo(1), 200, {0, 300}, true},
        {"pgste", echo(2), 200, {0, 300}, true},
        {"CPMG", train(false, 180), 200, {0, 500}},
        {"CPMG 10 % short", train(false, 162), 200, {0, 100, 50}},
        {"CP", train(true, 180), 200, {0, 30, 10}},
        {"CP 10 % short", train(true, 162), 200, {0, 30, 10}},
        {"CPMG", train(false, 180), 1000, {0, 500, 100}},
        {"CPMG 10 % short", train(false, 162), 1000, {0, 500, 100}},
        {"CP", train(true, 180), 1000, {0, 30, 10}},
        {"CP 10 % short", train(true, 162), 1000, {0, 30, 10}},
    };
    const double b1 = 0.5 * std::numbers::pi / 8.5e-6;
    std::printf("%-18s %6s %8s %7s %10s %12s\n", "case", "line", "spacing", "groups", "ms", "off by");
    for (const Case &c : cases) {
        const TimelineBuilder &b = c.b;
        const double unit_moment = 32767.0 * static_cast<double>(seqsim::test::quanta_of(1e-3));
        const std::vector<Complex> exact = seqsim::test::exact_ensemble(
            b.pass, c.width_hz, 10.0, 10.0, isochromats, c.gradients ? 8 : 1, unit_moment);
        for (const double spacing : c.spacings_hz) {
            seqsim::Sample s = seqsim::test::one_component(1.0, 10.0, 10.0);
            s.p90_us = 8.5;
            s.line_width_hz = c.width_hz;
            s.line_group_spacing_hz = spacing;
            s.gradient_t_per_m[0] = 0.1;
            s.length_m = {1.0, 1.0, 1.0};
            std::vector<double> ms;
            std::vector<Complex> data(b.data_points());
            for (int r = 0; r < repeats; ++r) {
                std::fill(data.begin(), data.end(), Complex());
                const auto start = std::chrono::steady_clock::now();
                seqsim::SpinSystem spins(s, seqsim::test::kQuantumS, 0.0);
                seqsim::run_pass(spins, b.pass, data, Complex());
                ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            std::sort(ms.begin(), ms.end());
            double off = 0.0;
            for (std::size_t j = 0; j < data.size(); ++j) off = std::max(off, std::abs(data[j] - exact[j]));
            const std::size_t groups = seqsim::line_quadrature(c.width_hz, spacing, b1).groups.size() + 1;
            std::printf("%-18s %6.0f %8.0f %7zu %10.1f %12.2e\n", c.name, c.width_hz, spacing, groups,
                        ms[ms.size() / 2], off);
            std::fflush(stdout);
        }
    }
    return 0;
}
