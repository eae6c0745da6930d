/* The echoes of a simulated experiment as X-Y text that curvan reads as it is: one line per
 * acquisition window, "X Y", X the signal time of the point at the echo top in seconds from the
 * centre of the scan's first RF pulse (from the start of the scan when it has none), Y the
 * magnitude of the accumulated data there. The point at the echo top is the point nearest to
 * where the strongest coherence refocuses; in a window that holds the tail of an FID (or no
 * coherence at all) it is the first point.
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
};

// One per window of the first stored scan, in order.
std::vector<EchoPoint> echo_points(const Simulation &sim);

std::string echo_list_text(const std::vector<EchoPoint> &echoes);

}  // namespace seqsim

#endif
