// Test support: runs one pass of a compiled program's scan loop the way the pulse programmer does
// (from the trigger point to the scan-loop end, counted loops repeated by the counts in the
// header) and adds up the event durations, so that tests can measure pulse and echo timing on the
// compiled file itself.
#ifndef SEQUENCES_TEST_SCAN_WALK_H
#define SEQUENCES_TEST_SCAN_WALK_H

#include "program_image.h"

#include <cstdint>
#include <vector>

struct ExecutedEvent {
    int cell;
    int64_t start_ticks; // from the start of the trigger point
    ImageEvent event;
};

// A stretch of time in ticks from the start of the trigger point.
struct Span {
    int64_t start_ticks;
    int64_t end_ticks;
    int first_cell;
};

struct ScanWalk {
    std::vector<ExecutedEvent> events;
    int64_t total_ticks = 0;
    bool complete = false; // reached the scan-loop end within the event limit

    // Runs of consecutive events with the gate bit set: the RF pulses of that line.
    std::vector<Span> pulses(uint32_t gate_bit) const;
    // Events with the receiver gate (bit 4): the acquisitions.
    std::vector<Span> acquisitions() const;
};

// Walks the scan loop that starts at trigger_cell (264 on every program without static outputs).
ScanWalk walk_scan(const ProgramImage &image, int trigger_cell = 264);

// Data-window centre of an acquisition: half of SI x dwell before its end, in ticks. The pulse
// programmer records the last SI points of the event; its first part is the filter lead.
double echo_point_ticks(const Span &acquisition, const ProgramImage &image);

// Centre of a pulse in ticks.
inline double centre_ticks(const Span &span) { return (span.start_ticks + span.end_ticks) / 2.0; }

#endif
