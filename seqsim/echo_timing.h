/* Where the echoes of a train refocus, from the pulse timing alone.
 *
 * A train is a run of two or more acquisition windows, each after a refocusing pulse of its own:
 * exactly one pulse between one window and the next, and exactly one before the first window
 * since the pulse that precedes it, the train's excitation (a 90-degree pulse in CPMG, or the one
 * that reads stored magnetisation back out). Each refocusing pulse turns the dephasing about its
 * centre, so the echo after it lies as far beyond it as the previous echo (the excitation, at
 * first) lies before it:
 *
 *     echo(0) = excitation centre,   echo(n) = 2 x centre of refocusing pulse n - echo(n - 1).
 *
 * That is where the coherences that make the train (the CPMG pathway and, in a train of imperfect
 * pulses, the stimulated echoes that refocus with it) meet in every window, whatever the flip
 * angles: an echo list that takes the point there takes the same timing in every window. A
 * refocusing pulse turns by 120 to 240 degrees on resonance; a window after any other pulse (a
 * series of FIDs) is not in a train.
 *
 * Plain values in and out: times in seconds from any one origin, the same for pulses and windows.
 */
#ifndef SEQSIM_ECHO_TIMING_H
#define SEQSIM_ECHO_TIMING_H

#include <optional>
#include <span>
#include <vector>

namespace seqsim {

struct TimedPulse {
    double centre_s = 0.0;
    double flip_rad = 0.0;  // on resonance
};

struct TimedWindow {
    double first_point_s = 0.0;  // signal time of point 0
    double dwell_s = 0.0;
    int points = 0;
};

// For each window (in time order; pulses in time order too): the echo top of its train in points
// from point 0 (fractional; it may lie outside the window), or none for a window in no train.
// Windows without points belong to no train and do not break one.
std::vector<std::optional<double>> train_echo_tops(std::span<const TimedPulse> pulses,
                                                   std::span<const TimedWindow> windows);

}  // namespace seqsim

#endif
