// Test support for the sequence programs: one pass of a compiled program's scan loop, run by the
// scan machine of binfile (loops expanded, playbacks lasting their rows), recorded in the shape
// the timing tests measure: the executed events, the RF pulses, the acquisitions and the gradient
// pulses as stretches of clock ticks from the start of the scan loop (the trigger point).
#ifndef SEQUENCES_TESTS_SCAN_RECORD_H
#define SEQUENCES_TESTS_SCAN_RECORD_H

#include "binfile/file_words.h"

#include <cstdint>
#include <vector>

struct RecordedEvent {
    int cell;
    int64_t start_ticks;  // from the start of the scan loop (the trigger point)
    int64_t ticks;        // a playback counts its rows or points times its ticks per row
    binfile::EventWords event;
    uint32_t rf_gates;  // bit L-1: the event gates RF line L (the mixer on line 4 is no gate)
};

// A stretch of time: an RF pulse, an acquisition event, a gradient pulse.
struct Span {
    int64_t start_ticks;
    int64_t end_ticks;
    int first_cell;
    double centre_ticks() const { return 0.5 * static_cast<double>(start_ticks + end_ticks); }
    int64_t ticks() const { return end_ticks - start_ticks; }
};

struct ScanRecord {
    std::vector<RecordedEvent> events;
    int64_t total_ticks = 0;
    bool complete = false;                     // the file loaded and the pass reached its scan-loop end
    std::vector<Span> rf_pulses;               // runs of events with the RF gate of the recorded line on
    std::vector<uint32_t> tx_phase_opcodes;    // the phase opcode before each of them (0: none)
    std::vector<Span> acquisitions;            // the whole acquisition events (receiver gate)
    std::vector<Span> gradients;               // from the first set-up event to the playback's end
    std::vector<int32_t> gradient_amplitudes;  // the X amplitude set up for each gradient pulse (0: none)

    // Runs of consecutive events that gate any of these RF lines (bit L-1 for line L).
    std::vector<Span> pulses(uint32_t lines) const;
};

// Loads the compiled file with binfile's reader and records the first pass of its scan loop;
// rf_line is the line whose pulses make rf_pulses. A file that does not load or run adds a test
// failure and gives a record that is not complete.
ScanRecord record_scan(const binfile::FileWords &image, int rf_line = 1);

// Data-window centre of an acquisition: half of SI x dwell before its end, in ticks. The pulse
// programmer records the last SI points of the event; its first part is the filter lead.
double echo_point_ticks(const Span &acquisition, const binfile::FileWords &image);

#endif
