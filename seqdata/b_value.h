/* The b-value of a run and its inversion time, from the program's timing as the scan machine
 * plays it (program_timing.h).
 *
 * b = gamma^2 x the integral, from the excitation to the echo top, of k(t)^2, where k(t) is the
 * integral of the gradient G(t') dt' along the coherence pathway that forms the echo: a
 * refocusing pulse (135 degrees or more) turns the sign of the dephasing; a pulse of 45 to 135
 * degrees after the excitation stores the coherence along the field (gradients dephase it no
 * further) and
 * the next such pulse brings it back with its sign turned, as a stimulated echo is formed; while
 * stored, its pattern keeps diffusing, so that the storage counts with the k it holds.
 * Gradients are taken as played: each table row a step of its length, ramps and shapes as they
 * are stored, so that a staircase ramp counts as the staircase it is.
 */
#ifndef SEQDATA_B_VALUE_H
#define SEQDATA_B_VALUE_H

#include "program_timing.h"

#include <array>

namespace seqdata {

// b in s/m^2 from the excitation (the centre of the first pulse) to echo_s after it.
// t_per_m: T/m per unit of gradient output (amplitude word x sample / 32767) on X, Y, Z;
// gamma_hz_per_t: the nucleus's gyromagnetic ratio / 2 pi.
double b_value(const ProgramTiming &timing, double echo_s, const std::array<double, 3> &t_per_m,
               double gamma_hz_per_t);

// The inversion time in seconds: from the centre of the inversion pulse (the first pulse, of
// 135 degrees or more) to the centre of the pulse after it, the read pulse; < 0 when the program
// has no such pair.
double inversion_time_s(const ProgramTiming &timing);

}  // namespace seqdata

#endif
