/* One pass of the scan loop as the spins and the receiver see it: a row of steps (free precession
 * with the gradient held, or a hard pulse) and the acquisition windows with the signal time of
 * each of their points. The observer of the scan machine writes it; run_pass.h plays it.
 *
 * Times of steps are in quanta (half a tick of the event clock) from the start of the pass, so that
 * half a pulse is a whole number of them; signal times of points are seconds from the start of the
 * pass.
 */
#ifndef SEQSIM_TIMELINE_H
#define SEQSIM_TIMELINE_H

#include "seqsim/spin_system.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace seqsim {

struct TimelineStep {
    int64_t start_quanta = 0;   // from the start of the pass
    int64_t quanta = 0;         // length
    GradientLevels gradient{};  // held during the step
    bool rf = false;            // a hard pulse (its duration and start are the step's)
    HardPulse pulse;
};

struct AcquisitionWindow {
    double first_point_s = 0.0;  // signal time of point 0, from the start of the pass
    double dwell_s = 0.0;
    int points = 0;
    int receiver_phase = 0;       // 0 to 3, x 90 degrees
    std::size_t data_offset = 0;  // where its points lie in the scan's data

    double point_s(int j) const { return first_point_s + j * dwell_s; }
};

struct PassTimeline {
    std::vector<TimelineStep> steps;         // in time order, end to end
    std::vector<AcquisitionWindow> windows;  // in time order
    int64_t quanta = 0;                      // length of the pass
};

}  // namespace seqsim

#endif
