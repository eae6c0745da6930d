// Test support for the sequence programs: runs one pass of a compiled program's scan loop as the
// pulse programmer would (from the scan-loop start to the scan-loop end, counted loops repeated by
// the counts in the header, playback events lasting their rows times their ticks per row) and adds
// up the durations, so that tests can check pulse spacings, echo times and gradient lengths on the
// compiled file itself.
#ifndef SEQUENCES_TESTS_SCAN_WALK_H
#define SEQUENCES_TESTS_SCAN_WALK_H

#include "program_image.h"

#include <cstdint>
#include <vector>

struct WalkedEvent {
    int cell;
    int64_t start_ticks;  // from the start of the scan loop (the trigger point)
    int64_t ticks;        // a playback counts its rows or points times its ticks per row
    ImageEvent event;
};

// A stretch of time: an RF pulse, an acquisition event, a gradient pulse.
struct Span {
    int64_t start_ticks;
    int64_t end_ticks;
    int first_cell;
    double centre_ticks() const { return 0.5 * static_cast<double>(start_ticks + end_ticks); }
    int64_t ticks() const { return end_ticks - start_ticks; }
};

struct ScanWalk {
    std::vector<WalkedEvent> events;
    int64_t total_ticks = 0;
    bool complete = false;                     // reached the scan-loop end within the event limit
    std::vector<Span> rf_pulses;               // runs of events with the walked RF gate on
    std::vector<uint32_t> tx_phase_opcodes;    // the phase opcode before each of them (0: none)
    std::vector<Span> acquisitions;            // the whole acquisition events (receiver gate)
    std::vector<Span> gradients;               // from the first amplitude event to the playback's end
    std::vector<int32_t> gradient_amplitudes;  // the X amplitude of each gradient pulse

    // Runs of consecutive events with any of these gate bits on.
    std::vector<Span> pulses(uint32_t gate_bits) const;
};

// Walks the first pass of the scan loop; rf_gate is the gate bit of the RF pulses to collect.
ScanWalk walk_scan(const ProgramImage &image, uint32_t rf_gate = 1);

// Data-window centre of an acquisition: half of SI x dwell before its end, in ticks. The pulse
// programmer records the last SI points of the event; its first part is the filter lead.
double echo_point_ticks(const Span &acquisition, const ProgramImage &image);

#endif
