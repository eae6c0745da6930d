// Where the echoes of a train refocus, from the pulse timing (echo_timing.h).
#include "echo_timing.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace seqsim {
namespace {

constexpr double kLowestRefocusing = 120.0 * std::numbers::pi / 180.0;
constexpr double kHighestRefocusing = 240.0 * std::numbers::pi / 180.0;

bool refocuses(const TimedPulse &p)
{
    const double flip = std::fabs(p.flip_rad);
    return flip >= kLowestRefocusing && flip <= kHighestRefocusing;
}

}  // namespace

std::vector<std::optional<double>> train_echo_tops(std::span<const TimedPulse> pulses,
                                                   std::span<const TimedWindow> windows)
{
    std::vector<std::optional<double>> tops(windows.size());
    // The windows with points, and for each the pulses since the previous one: [first, end).
    std::vector<std::size_t> used;
    for (std::size_t w = 0; w < windows.size(); ++w)
        if (windows[w].points > 0 && windows[w].dwell_s > 0.0) used.push_back(w);
    std::vector<std::size_t> first(used.size()), end(used.size());
    std::size_t p = 0;
    for (std::size_t i = 0; i < used.size(); ++i) {
        first[i] = p;
        while (p < pulses.size() && pulses[p].centre_s < windows[used[i]].first_point_s) ++p;
        end[i] = p;
    }
    // A window continues a train when exactly one refocusing pulse stands before it since the
    // last window (or since the excitation, for the first).
    auto one_refocusing = [&](std::size_t i) {
        return end[i] - first[i] == 1 && refocuses(pulses[first[i]]);
    };
    std::size_t i = 0;
    while (i < used.size()) {
        // The first window of a train: its own refocusing pulse and an excitation before that.
        if (end[i] < 2 || !refocuses(pulses[end[i] - 1])) {
            ++i;
            continue;
        }
        std::size_t last = i + 1;
        while (last < used.size() && one_refocusing(last)) ++last;
        if (last - i < 2) {
            ++i;
            continue;
        }
        double echo = pulses[end[i] - 2].centre_s;
        for (std::size_t k = i; k < last; ++k) {
            echo = 2.0 * pulses[end[k] - 1].centre_s - echo;
            const TimedWindow &window = windows[used[k]];
            tops[used[k]] = (echo - window.first_point_s) / window.dwell_s;
        }
        i = last;
    }
    return tops;
}

}  // namespace seqsim
