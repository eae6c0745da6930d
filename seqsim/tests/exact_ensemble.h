// Test-side exact ensemble of isochromats over the Lorentzian line: each isochromat turned about
// its own effective field (B1 and its own offset) through every pulse of a pass and precessing at
// its offset between them, and, where gradients play, spread over positions whose gradient phases
// average every coherence but the refocused one. An independent road to what the phase graphs
// give with the line in the pulses (line_pulse_test.cpp; bench/seqsim/line_groups_bench.cpp).
#ifndef SEQSIM_TESTS_EXACT_ENSEMBLE_H
#define SEQSIM_TESTS_EXACT_ENSEMBLE_H

#include "seqsim/spin_system.h"
#include "seqsim/timeline.h"
#include "timeline_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace seqsim::test {

using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;

inline Matrix turn_about(const Vector &n, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    return {{{c + t * n[0] * n[0], t * n[0] * n[1] - s * n[2], t * n[0] * n[2] + s * n[1]},
             {t * n[0] * n[1] + s * n[2], c + t * n[1] * n[1], t * n[1] * n[2] - s * n[0]},
             {t * n[0] * n[2] - s * n[1], t * n[1] * n[2] + s * n[0], c + t * n[2] * n[2]}}};
}

inline Vector turned(const Matrix &r, const Vector &m)
{
    return {r[0][0] * m[0] + r[0][1] * m[1] + r[0][2] * m[2], r[1][0] * m[0] + r[1][1] * m[1] + r[1][2] * m[2],
            r[2][0] * m[0] + r[2][1] * m[1] + r[2][2] * m[2]};
}

// The pass played on isochromats at offsets d = gamma tan(theta), theta on `count` midpoints of
// (-pi/2, pi/2) (each the same share of the Lorentzian), and on `positions` positions whose phase
// in a gradient step is 2 pi p / positions per unit of `unit_moment` (level x quanta): the mean of
// every coherence whose moment is not a multiple of `positions` units is exactly 0. Relaxation
// with T1 and T2. Returns the signal of each point as the receiver reads it at phase 0 (i M+).
inline std::vector<Complex> exact_ensemble(const PassTimeline &pass, double width_hz, double t1, double t2, int count,
                                    int positions = 1, double unit_moment = 1.0)
{
    std::size_t total = 0;
    for (const AcquisitionWindow &w : pass.windows) total += static_cast<std::size_t>(w.points);
    std::vector<Complex> sum(total);
    const double gamma = std::numbers::pi * width_hz;
    const int n = width_hz > 0 ? count : 1;
    for (int i = 0; i < n; ++i) {
        const double d = width_hz > 0 ? gamma * std::tan(std::numbers::pi * ((i + 0.5) / n - 0.5)) : 0.0;
        for (int p = 0; p < positions; ++p) {
            const double phase_per_moment = 2 * std::numbers::pi * p / positions / unit_moment;
            Vector m{0, 0, 1};
            // A train repeats a few pulses and delays: their rotations and factors are kept per
            // isochromat.
            struct Precession {
                double t, extra_phase, c, s, e2, e1;
            };
            struct Turn {
                int64_t quanta;
                double nutation, phase;
                Matrix r;
            };
            std::vector<Precession> precessions;
            std::vector<Turn> turns;
            auto precess = [&](double t, double extra_phase) {
                auto it = std::find_if(precessions.begin(), precessions.end(), [&](const Precession &kept) {
                    return kept.t == t && kept.extra_phase == extra_phase;
                });
                if (it == precessions.end()) {
                    const double a = d * t + extra_phase;
                    precessions.push_back({t, extra_phase, std::cos(a), std::sin(a), std::exp(-t / t2), std::exp(-t / t1)});
                    it = precessions.end() - 1;
                }
                const Precession &f = *it;
                m = {f.e2 * (f.c * m[0] - f.s * m[1]), f.e2 * (f.s * m[0] + f.c * m[1]), 1 + (m[2] - 1) * f.e1};
            };
            std::size_t point = 0, window = 0;
            int in_window = 0;
            for (const TimelineStep &step : pass.steps) {
                const double start = static_cast<double>(step.start_quanta) * kQuantumS;
                const double length = static_cast<double>(step.quanta) * kQuantumS;
                if (step.rf) {
                    const HardPulse &pulse = step.pulse;
                    auto it = std::find_if(turns.begin(), turns.end(), [&](const Turn &u) {
                        return u.quanta == step.quanta && u.nutation == pulse.nutation_rad && u.phase == pulse.phase_rad;
                    });
                    if (it == turns.end()) {
                        const double b1 = pulse.nutation_rad / length;
                        const Vector field{b1 * std::cos(pulse.phase_rad), b1 * std::sin(pulse.phase_rad), d};
                        const double strength =
                            std::sqrt(field[0] * field[0] + field[1] * field[1] + field[2] * field[2]);
                        turns.push_back({step.quanta, pulse.nutation_rad, pulse.phase_rad,
                                         turn_about({field[0] / strength, field[1] / strength, field[2] / strength},
                                                    strength * length)});
                        it = turns.end() - 1;
                    }
                    // Relaxation over the pulse, half before and half after its turn, as a
                    // hard pulse's length is short against T1 and T2.
                    const double e2 = std::exp(-0.5 * length / t2), e1 = std::exp(-0.5 * length / t1);
                    auto relax = [&] { m = {e2 * m[0], e2 * m[1], 1 + (m[2] - 1) * e1}; };
                    relax();
                    m = turned(it->r, m);
                    relax();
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

}  // namespace seqsim::test

#endif
