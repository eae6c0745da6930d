/* Where the echo top of each acquisition window of a program lies, from the program's timing
 * alone (never from the data): seqsim runs a reference spin system through one scan of the
 * program - its RF calibrated so that the program's own 90-degree pulse (the pulse of least
 * length x amplitude) turns 90 degrees - and each window's top is where its
 * strongest coherence refocuses, as the simulator finds it for its echo list. Every extraction of
 * the suite takes its echo points from here.
 *
 * The reference is a sample as plain as can choose among coherences as a real one does: one
 * on-resonance component without diffusion, T1 and T2 of 1 s, the sample installation's magnet
 * line (200 Hz) and gradients (1.31 T/m at full scale) over 1 cm. The line makes a coherence that
 * refocuses in the window outweigh an FID's tail, the gradients dephase what a program leaves
 * encoded, and T1 brings back the magnetisation that a train reads after such an encoding.
 */
#ifndef SEQDATA_ECHO_TOPS_H
#define SEQDATA_ECHO_TOPS_H

#include "program_timing.h"

#include "binfile/program.h"

#include <cstddef>
#include <vector>

namespace seqdata {

// One acquisition window of a scan, as it lies in the data set.
struct Window {
    std::size_t data_offset = 0;  // its first point's index in the data set
    int points = 0;
    double first_point_s = 0.0;  // signal time of point 0, from the centre of the first RF pulse
    double dwell_s = 0.0;
    int top = 0;              // the point at the echo top (the first point for the tail of an FID)
    double top_s = 0.0;       // where the echo top lies, from the centre of the first RF pulse
    bool echo = false;        // an echo refocuses within the window (not an FID's tail)

    double point_s(int j) const { return first_point_s + j * dwell_s; }
};

struct ProgramWindows {
    std::vector<Window> windows;  // of one scan, in time order
    std::size_t points_per_scan = 0;  // the data set's size (word 88)
};

// The windows and their echo tops; throws seqsim's and binfile's errors for a program the
// simulator cannot run.
ProgramWindows echo_top_points(const binfile::Program &program, const ProgramTiming &timing);

}  // namespace seqdata

#endif
