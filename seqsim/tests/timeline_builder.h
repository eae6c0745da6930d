// Test-side writer of pass timelines: delays, hard pulses and acquisition windows laid end to end
// on a 100-ticks-per-microsecond clock (a quantum of 5 ns).
#ifndef SEQSIM_TESTS_TIMELINE_BUILDER_H
#define SEQSIM_TESTS_TIMELINE_BUILDER_H

#include "seqsim/sample.h"
#include "seqsim/timeline.h"

#include <cmath>
#include <numbers>

namespace seqsim::test {

inline constexpr double kQuantumS = 5e-9;

inline int64_t quanta_of(double seconds)
{
    return std::llround(seconds / kQuantumS);
}

inline Sample one_component(double m0, double t1_s, double t2_s)
{
    Sample s;
    s.name = "test";
    s.p90_us = 10.0;
    s.at_rfa = 500.0;
    s.components.push_back({"a", m0, t1_s, t2_s, 0.0, 0.0});
    return s;
}

struct TimelineBuilder {
    PassTimeline pass;

    double now_s() const { return static_cast<double>(pass.quanta) * kQuantumS; }

    void delay(double seconds, GradientLevels gradient = {})
    {
        TimelineStep step;
        step.start_quanta = pass.quanta;
        step.quanta = quanta_of(seconds);
        step.gradient = gradient;
        pass.steps.push_back(step);
        pass.quanta += step.quanta;
    }

    // A hard pulse of the given length, flip angle and phase (0 to 3, x 90 degrees).
    void pulse(double seconds, double flip_degrees, int phase, double detuning_hz = 0.0)
    {
        TimelineStep step;
        step.start_quanta = pass.quanta;
        step.quanta = quanta_of(seconds);
        step.rf = true;
        step.pulse.duration_s = static_cast<double>(step.quanta) * kQuantumS;
        step.pulse.nutation_rad = flip_degrees * std::numbers::pi / 180.0;
        step.pulse.phase_rad = phase * std::numbers::pi / 2.0;
        step.pulse.detuning_hz = detuning_hz;
        step.pulse.start_s = now_s();
        pass.steps.push_back(step);
        pass.quanta += step.quanta;
    }

    // A window of `points` points, dwell apart, the first `lead` from now; the delay that holds
    // it lasts lead + points x dwell.
    void acquire(int points, double dwell_s, double lead_s, int receiver_phase = 0,
                 GradientLevels gradient = {})
    {
        AcquisitionWindow w;
        w.first_point_s = now_s() + lead_s;
        w.dwell_s = dwell_s;
        w.points = points;
        w.receiver_phase = receiver_phase;
        w.data_offset =
            pass.windows.empty() ? 0 : pass.windows.back().data_offset + pass.windows.back().points;
        pass.windows.push_back(w);
        delay(lead_s + points * dwell_s, gradient);
    }

    std::size_t data_points() const
    {
        return pass.windows.empty() ? 0 : pass.windows.back().data_offset + pass.windows.back().points;
    }
};

}  // namespace seqsim::test

#endif
