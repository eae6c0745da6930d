/* What one pass of a compiled program does in time, as binfile's scan machine plays it: its RF
 * pulses (where their centres lie and how far each turns the spins against the program's own
 * 90-degree pulse) and the gradient output of each axis, step by step. The b-value and the
 * inversion time of a run are read from here, and the reference spins that find the echo tops
 * take their RF calibration from it.
 *
 * Times are in microseconds from the start of the pass (its trigger point).
 */
#ifndef SEQDATA_PROGRAM_TIMING_H
#define SEQDATA_PROGRAM_TIMING_H

#include "binfile/program.h"

#include <array>
#include <cstdint>
#include <vector>

namespace seqdata {

struct RfPulse {
    double start_us = 0.0;
    double length_us = 0.0;
    int32_t amplitude = 0;  // the largest RF amplitude word of the lines it gates
    double flip_deg = 0.0;  // 90 x (length x amplitude) / that of the program's 90-degree pulse
    double centre_us() const { return start_us + 0.5 * length_us; }
};

// The gradient outputs held from start_us on, until the next step (amplitude word x table
// sample / 32767 per axis, as the scan machine's registers give them).
struct GradientStep {
    double start_us = 0.0;
    std::array<double, 3> output{};
};

struct ProgramTiming {
    int ticks_per_us = 100;
    double pass_us = 0.0;
    std::vector<RfPulse> pulses;         // in time order
    std::vector<GradientStep> gradient;  // in time order; the first at 0
    // The program's 90-degree pulse: the pulse of least length x amplitude, taken as 90 degrees.
    double p90_us = 0.0;
    int32_t p90_amplitude = 0;
    int acquisitions = 0;  // acquisition events of a pass

    // The centre of the first RF pulse (the excitation), or 0 when there is none.
    double excitation_us() const { return pulses.empty() ? 0.0 : pulses.front().centre_us(); }
};

// Plays the first pass of the program; throws binfile's errors for a program it cannot run.
ProgramTiming program_timing(const binfile::Program &program);

}  // namespace seqdata

#endif
