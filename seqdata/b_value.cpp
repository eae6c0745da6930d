// The b-value and the inversion time of a run from its program's timing (b_value.h).
#include "b_value.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace seqdata {
namespace {

// A flip angle at or above this reverses k while the coherence is transverse, and inversion_time_s
// requires one of at least this for its first pulse.
constexpr double kRefocusingDeg = 135.0;
// A flip from this angle up to, but not including, kRefocusingDeg stores the coherence or brings
// it back, alternately.
constexpr double kStoringDeg = 45.0;

}  // namespace

// The gradient is constant over each stretch between boundaries, so k grows linearly within a
// stretch and its square is integrated exactly; gamma is folded into k, so b comes out in s/m^2.
double b_value(const ProgramTiming &timing, double echo_s, const std::array<double, 3> &t_per_m,
               double gamma_hz_per_t)
{
    // With no pulses or a non-positive echo time, b is 0.
    if (timing.pulses.empty() || echo_s <= 0.0) return 0.0;
    const double gamma = 2.0 * std::numbers::pi * gamma_hz_per_t;  // rad / (s T)
    const double from_us = timing.pulses.front().centre_us();
    const double to_us = from_us + echo_s * 1e6;

    std::array<double, 3> k{};  // rad/m
    bool transverse = true;
    double b = 0.0;
    // The first pulse is the excitation itself, so only the pulses after it act on k.
    std::size_t next_pulse = 1;
    std::size_t step = 0;
    while (step + 1 < timing.gradient.size() && timing.gradient[step + 1].start_us <= from_us) ++step;
    double now_us = from_us;
    while (now_us < to_us) {
        // The stretch ends at the next gradient step, pulse centre or the echo top.
        double end_us = to_us;
        if (step + 1 < timing.gradient.size()) end_us = std::min(end_us, timing.gradient[step + 1].start_us);
        if (next_pulse < timing.pulses.size()) end_us = std::min(end_us, timing.pulses[next_pulse].centre_us());
        // Keeps dt from going negative when a pulse centre or step start lies before now.
        end_us = std::max(end_us, now_us);
        const double dt = (end_us - now_us) * 1e-6;
        if (dt > 0.0) {
            // A stored coherence keeps its pattern (no dephasing) and diffuses all the same.
            double k0k0 = 0.0, k0dk = 0.0, dkdk = 0.0;
            for (std::size_t a = 0; a < 3; ++a) {
                // While stored, dk is 0, so k holds still but its square still adds to b.
                const double dk = transverse ? gamma * timing.gradient[step].output[a] * t_per_m[a] * dt : 0.0;
                k0k0 += k[a] * k[a];
                k0dk += k[a] * dk;
                dkdk += dk * dk;
                k[a] += dk;
            }
            // The integral of |k0 + dk s|^2 over s from 0 to 1, times dt. For example, k0 = 0 and
            // dk = d gives dt d^2 / 3.
            b += dt * (k0k0 + k0dk + dkdk / 3.0);
        }
        now_us = end_us;
        if (now_us >= to_us) break;
        // Two steps starting together are taken one per pass, with a zero-length stretch between
        // them.
        if (step + 1 < timing.gradient.size() && timing.gradient[step + 1].start_us <= now_us) ++step;
        if (next_pulse < timing.pulses.size() && timing.pulses[next_pulse].centre_us() <= now_us) {
            const double flip = timing.pulses[next_pulse].flip_deg;
            // Example: excitation, 180, then an echo; k is reversed at the 180, so equal gradients
            // before and after it cancel at the echo top.
            if (flip >= kRefocusingDeg) {
                if (transverse)
                    for (double &v : k) v = -v;
            } else if (flip >= kStoringDeg) {
                // Storing keeps k; bringing the coherence back reverses it, which forms the
                // stimulated echo.
                if (!transverse)
                    for (double &v : k) v = -v;
                transverse = !transverse;
            }
            ++next_pulse;
        }
    }
    return b;
}

double inversion_time_s(const ProgramTiming &timing)
{
    // Example: pulse centres at 0 and 500000 us give 0.5 s.
    if (timing.pulses.size() < 2 || timing.pulses[0].flip_deg < kRefocusingDeg) return -1.0;
    return (timing.pulses[1].centre_us() - timing.pulses[0].centre_us()) * 1e-6;
}

}  // namespace seqdata
