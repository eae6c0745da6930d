// Playing one pass on the spins and receiving its windows (run_pass.h).
#include "seqsim/run_pass.h"

#include "complex_product.h"

#include <algorithm>
#include <cmath>

namespace seqsim {
namespace {

// The points of window w whose signal times lie in [from_s, to_s) (to_s included for the pass's
// last stretch), as a run measured from from_s, with their raw signal going to raw.
struct Span {
    // first and end are half-open point indices: points first to end - 1.
    int first = 0, end = 0;
};

// index_at(t) counts the points of the window that lie before t, or at or before t when inclusive.
// For example, first point 1.0 ms, dwell 0.1 ms and t = 1.25 ms give x = 2.5 and ceil 3, so points
// 0, 1 and 2 are counted. At t = 1.3 ms with inclusive set, point 3 also counts, giving 4.
Span points_between(const AcquisitionWindow &w, double from_s, double to_s, bool include_end)
{
    auto index_at = [&](double t, bool inclusive) {
        // With no dwell every point lies at first_point_s, so the points are counted all together
        // or not at all.
        if (w.dwell_s <= 0.0)
            return t > w.first_point_s || (inclusive && t == w.first_point_s) ? w.points : 0;
        const double x = (t - w.first_point_s) / w.dwell_s;
        if (x <= 0.0) return (inclusive && x == 0.0) ? 1 : 0;
        if (x >= w.points) return w.points;
        int j = static_cast<int>(std::ceil(x));
        // The inclusive check compares against point_s itself, so a point lying exactly on t is
        // counted despite rounding in x.
        if (inclusive && w.point_s(j) <= t) ++j;
        return std::min(j, w.points);
    };
    return {index_at(from_s, false), index_at(to_s, include_end)};
}

}  // namespace

// Receiver phase p turns the signal by -p x 90 degrees: phase 1 gives -i. Negative phases wrap
// first, so -1 becomes 3 and gives +i.
Complex receiver_turn(int phase)
{
    switch (((phase % 4) + 4) % 4) {
    case 1: return {0.0, -1.0};
    case 2: return {-1.0, 0.0};
    case 3: return {0.0, 1.0};
    default: return {1.0, 0.0};
    }
}

PassResult run_pass(SpinSystem &spins, const PassTimeline &pass, std::span<Complex> data, Complex dc_offset,
                    bool find_echoes)
{
    PassResult result;
    const std::size_t windows = pass.windows.size();
    result.echoes.resize(windows);
    // With no data, pulses are still applied at their centres, but no point is sampled and no echo
    // is sought.
    if (data.empty()) {
        // Nothing is received (a dummy scan): the spins alone.
        for (const TimelineStep &step : pass.steps) {
            if (!step.rf) {
                spins.precess(step.quanta, step.gradient);
                continue;
            }
            const int64_t half = step.quanta / 2;
            spins.precess(half, step.gradient, {}, false);
            spins.rotate(step.pulse);
            spins.precess(step.quanta - half, step.gradient, {}, false);
        }
        return result;
    }

    const double q = spins.quantum_s();
    const double pass_end_s = static_cast<double>(pass.quanta) * q;
    // Raw signal of every window's points, received at the end. Points whose signal time lies
    // before the pass or after it are taken at its edges.
    std::vector<std::size_t> raw_at(windows + 1);  // window w's raw points: raw[raw_at[w] ...]
    // The windows' raw points are laid end to end. For example, windows of 4 and 6 points give
    // raw_at {0, 4, 10}.
    for (std::size_t w = 0; w < windows; ++w)
        raw_at[w + 1] = raw_at[w] + static_cast<std::size_t>(std::max(pass.windows[w].points, 0));
    std::vector<Complex> raw(raw_at[windows]);
    auto raw_of = [&](std::size_t w) { return raw.data() + raw_at[w]; };
    std::vector<int> early(windows), late(windows);  // points before 0; first point after the end
    for (std::size_t w = 0; w < windows; ++w) {
        const AcquisitionWindow &window = pass.windows[w];
        // early is the number of points timed before 0. late is the end of the points up to and
        // including the pass end, never below early. The points outside the pass are early plus
        // those from late on.
        early[w] = points_between(window, -1e300, 0.0, false).end;
        late[w] = std::max(early[w], points_between(window, -1e300, pass_end_s, true).end);
        result.points_outside += early[w] + std::max(window.points, 0) - late[w];
    }
    const GradientLevels no_gradient{};
    const GradientLevels &first_gradient = pass.steps.empty() ? no_gradient : pass.steps.front().gradient;
    const GradientLevels &last_gradient = pass.steps.empty() ? no_gradient : pass.steps.back().gradient;

    auto find_echo = [&](std::size_t w, double now_s) {
        if (!find_echoes) return;
        const AcquisitionWindow &window = pass.windows[w];
        const Coherence top =
            spins.strongest_coherence(window.point_s(0) - now_s, window.point_s(window.points - 1) - now_s);
        if (top.found && window.dwell_s > 0.0)
            result.echoes[w] = {true, (now_s + top.top_s - window.first_point_s) / window.dwell_s,
                                top.weight};
    };

    std::vector<PointRun> runs;
    for (std::size_t w = 0; w < windows; ++w) {
        // The points before the pass are all sampled at time 0, with zero offset and zero dwell,
        // before any step is played.
        if (pass.windows[w].points <= 0 || early[w] == 0) continue;
        runs.push_back({0.0, 0.0, early[w], raw_of(w)});
        find_echo(w, 0.0);
    }
    if (!runs.empty()) spins.precess(0, first_gradient, runs);

    std::size_t next_window = 0;  // windows before it have all their points behind us
    auto play = [&](int64_t start_quanta, int64_t quanta, const GradientLevels &gradient, bool offsets,
                    bool last) {
        const double from_s = static_cast<double>(start_quanta) * q;
        const double to_s = static_cast<double>(start_quanta + quanta) * q;
        runs.clear();
        while (next_window < windows &&
               (pass.windows[next_window].points <= 0 ||
                pass.windows[next_window].point_s(pass.windows[next_window].points - 1) < from_s))
            ++next_window;
        for (std::size_t w = next_window; w < windows; ++w) {
            const AcquisitionWindow &window = pass.windows[w];
            if (window.points <= 0) continue;
            // A window starting at or after this stretch is passed by, except on the last step,
            // which must also reach the window's end points.
            if (window.first_point_s >= to_s && !last) break;
            Span span = points_between(window, from_s, to_s, last);
            // Clamping to early and late leaves the edge points to the passes at time 0 and at the
            // end, so no point is received twice.
            span.first = std::max(span.first, early[w]);
            span.end = std::min(span.end, late[w]);
            if (span.end <= span.first) continue;
            // The echo of a window is sought once, in the stretch that holds its first point,
            // using the spins as they stand at that stretch's start.
            if (span.first == 0) find_echo(w, from_s);
            runs.push_back({window.point_s(span.first) - from_s, window.dwell_s, span.end - span.first,
                            raw_of(w) + span.first});
        }
        spins.precess(quanta, gradient, runs, offsets);
    };

    for (std::size_t i = 0; i < pass.steps.size(); ++i) {
        const TimelineStep &step = pass.steps[i];
        const bool last = i + 1 == pass.steps.size();
        if (!step.rf) {
            play(step.start_quanta, step.quanta, step.gradient, true, last);
            continue;
        }
        // The pulse acts at its centre, between two halves of free precession; offsets is false
        // for both halves, as it is for the dummy scan.
        const int64_t half = step.quanta / 2;
        play(step.start_quanta, half, step.gradient, false, false);
        spins.rotate(step.pulse);
        play(step.start_quanta + half, step.quanta - half, step.gradient, false, last);
    }

    runs.clear();
    // The points after the pass end are sampled in a zero-length precession with the last step's
    // gradient.
    for (std::size_t w = 0; w < windows; ++w) {
        const int points = pass.windows[w].points;
        if (points > late[w]) runs.push_back({0.0, 0.0, points - late[w], raw_of(w) + late[w]});
    }
    if (!runs.empty()) spins.precess(0, last_gradient, runs);

    // Each raw point is multiplied by i, the DC offset is added, and the receiver phase is
    // applied. The result is added into data, so successive passes accumulate. Points beyond the
    // end of data are dropped.
    const Complex reference(0.0, 1.0);
    for (std::size_t w = 0; w < windows; ++w) {
        const AcquisitionWindow &window = pass.windows[w];
        const Complex turn = receiver_turn(window.receiver_phase);
        for (int j = 0; j < window.points; ++j) {
            const std::size_t at = window.data_offset + static_cast<std::size_t>(j);
            if (at >= data.size()) break;
            data[at] += times(times(reference, raw_of(w)[j]) + dc_offset, turn);
        }
    }
    return result;
}

}  // namespace seqsim
