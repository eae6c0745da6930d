/* Playing one pass of the scan loop on the spins, and the receiver that turns their signal into
 * data.
 *
 * A hard pulse is played as half its length of free precession, the pulse's rotation, and the
 * other half (a symmetric splitting: the rotation holds the component's own resonance offset
 * exactly; the inhomogeneous line, a gradient held during the pulse and relaxation act in the two
 * halves. Since the pulse's own turn is no small angle, the error is first order in the line
 * width times the pulse length, as the README measures against an exact ensemble.)
 *
 * The receiver: the spins' signal S at each point's signal time, turned by the receiver's
 * reference phase (set so that magnetisation brought down by a 90-degree pulse of phase 0 reads
 * as a positive real number at receiver phase 0), plus the receiver's DC offset, then turned by
 * the receiver phase p (0 to 3): point = (i S + offset) exp(-i p pi/2). The offset enters before
 * the phase, so a phase cycle that turns the receiver through all four phases cancels it.
 */
#ifndef SEQSIM_RUN_PASS_H
#define SEQSIM_RUN_PASS_H

#include "seqsim/spin_system.h"
#include "seqsim/timeline.h"

#include <span>
#include <vector>

namespace seqsim {

// Where the spins put the echo top of one acquisition window: the coherence that carries the most
// signal in the window refocuses at point top_point (a fractional index: 0 is the first point's
// signal time; below 0 the window holds the tail of an FID).
struct WindowEcho {
    bool found = false;
    double top_point = 0.0;
    double weight = 0.0;
};

struct PassResult {
    std::vector<WindowEcho> echoes;  // one per window
    int points_outside = 0;          // points whose signal time lies outside the pass (taken at its edge)
};

// Plays the pass on the spins. When data is not empty, each window's points are added to
// data[window.data_offset + j] through the receiver; windows that reach beyond data are cut. With
// find_echoes, each window's echo top is sought too (a look through every coherence per window).
PassResult run_pass(SpinSystem &spins, const PassTimeline &pass, std::span<Complex> data, Complex dc_offset,
                    bool find_echoes = true);

// The factor of receiver phase p (0 to 3): exp(-i p pi/2), exact.
Complex receiver_turn(int phase);

}  // namespace seqsim

#endif
