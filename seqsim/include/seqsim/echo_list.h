/* The echoes of a simulated experiment as X-Y text that curvan reads as it is: one line per
 * acquisition window, "X Y", X the signal time of the point at the echo top in seconds from the
 * centre of the scan's first RF pulse (from the start of the scan when it has none), Y the
 * magnitude of the accumulated data there, or its phased real part. In a train of echoes the
 * point at the echo top is the point nearest to where the train's echoes refocus by the pulse
 * timing (echo_timing.h), the same in every window of a regular train; outside a train it is the
 * point nearest to where the strongest coherence refocuses, and in a window that holds the tail of
 * an FID (or no coherence at all) the first point.
 *
 * The phased real part: each echo turned by one phase for the whole list, that of the sum of its
 * echoes, and its real part taken. The magnitude of noisy data is biased upward where the signal
 * is low (it never falls below the noise's own mean magnitude); the real part is not.
 */
#ifndef SEQSIM_ECHO_LIST_H
#define SEQSIM_ECHO_LIST_H

#include "seqsim/simulation.h"

#include <string>
#include <vector>

namespace seqsim {

struct EchoPoint {
    int point = 0;        // within its window
    double time_s = 0.0;  // from the centre of the first RF pulse
    double magnitude = 0.0;
    Complex value;  // the accumulated data point
};

enum class EchoValue { Magnitude, PhasedReal };

// One per window of the first stored scan, in order.
std::vector<EchoPoint> echo_points(const Simulation &sim);

// The phase of the list: that of the sum of its echoes (radians).
double echo_phase(const std::vector<EchoPoint> &echoes);

std::string echo_list_text(const std::vector<EchoPoint> &echoes, EchoValue value = EchoValue::Magnitude);

}  // namespace seqsim

#endif
