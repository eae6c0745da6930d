/* The timeline of one pass of the scan loop, as seqdump shows it: an observer of the scan
 * machine (binfile/scan_machine.h) that keeps the records of the pass asked for and ignores the
 * passes before it.
 *
 * Times are in clock ticks and microseconds from the start of the trigger point: every RF pulse
 * (start, centre, phase), every acquisition (its data window and the centre of that window, its
 * receiver phase), every gradient pulse (axes, amplitudes, duration), the gradient output of each
 * axis as it changes, and every executed event. Tests check the timing relations of a sequence on
 * these records.
 */
#ifndef SEQDUMP_SCAN_TIMELINE_H
#define SEQDUMP_SCAN_TIMELINE_H

#include "binfile/compiled_file.h"
#include "binfile/event_table.h"
#include "binfile/header.h"
#include "binfile/loop_counter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace seqdump {

using binfile::LoopPass;

// One executed event.
struct RunStep {
    std::size_t event = 0;    // index into binfile::EventTable::events
    int64_t start_ticks = 0;  // from the start of the trigger point
    int64_t ticks = 0;        // length, playback rows included
};

struct RfPulse {
    int line = 1;
    int first_cell = 0, last_cell = 0;
    int64_t start_ticks = 0, end_ticks = 0;
    double start_us = 0, centre_us = 0, end_us = 0, duration_us = 0;
    int phase = -1;             // phase value 0 to 3 of the line, -1 when none was set
    int phase_list = 0;         // the list it came from, 0 when none
    double enable_lead_us = 0;  // how long the line's transmitter enable was on before the pulse
    bool shaped = false;
    std::vector<LoopPass> loops;
};

struct Acquisition {
    int cell = 0;
    int64_t start_ticks = 0, end_ticks = 0;
    double start_us = 0, end_us = 0, duration_us = 0;
    double lead_us = 0;        // duration - SI x dwell: filter overhead and dropped points
    double data_start_us = 0;  // the kept data points fill the last SI x dwell of the event
    double centre_us = 0;      // centre of the data window: the echo point of the acquisition
    int receiver_phase = -1;   // 0 to 3, -1 when none was set
    int receiver_list = 0;
    int channel = 0;  // receiver channel from the argument, 0 when it names none
    bool accumulate = false;
    std::vector<LoopPass> loops;
};

struct GradientAxis {
    int axis = 0;           // 0 X, 1 Y, 2 Z (physical)
    int32_t amplitude = 0;  // amplitude register, when set by opcode 141/143/144
    int line = -1;          // gradient line switched (opcode 180 to 182), -1 when driven by amplitude
    int32_t first_sample = 0, last_sample = 0, peak_sample = 0;  // table column, -32767 to 32767
    double end_value = 0;  // output held after the pulse: amplitude x last sample / 32767
};

struct GradientPulse {
    int cell = 0;  // cell of the playback event
    int64_t start_ticks = 0, end_ticks = 0;
    double start_us = 0, end_us = 0, duration_us = 0;  // from the first set-up event to the playback's end
    double playback_start_us = 0, playback_us = 0;     // the rows alone: rows x ticks per row
    int64_t table_address = 0, rows = 0, ticks_per_row = 0;
    std::vector<GradientAxis> axes;
    std::vector<LoopPass> loops;
};

// The output of one gradient axis: holds `value` from `ticks` until the next point.
struct TracePoint {
    int64_t ticks = 0;
    double value = 0;
};

struct ScanTimeline {
    int pass = 1;
    int clock = 100;
    int start_cell = 0, end_cell = 0;
    int64_t total_ticks = 0;
    double total_us = 0;
    std::vector<RunStep> steps;
    std::vector<RfPulse> rf_pulses;
    std::vector<Acquisition> acquisitions;
    std::vector<GradientPulse> gradient_pulses;
    std::array<std::vector<TracePoint>, 3> gradient_trace;  // X, Y, Z; first point at tick 0

    double us(int64_t ticks) const { return static_cast<double>(ticks) / clock; }
};

// Runs the scan loop `pass` times (from 1) and returns the timeline of the last pass; phase lists,
// phase and gradient registers carry over from pass to pass. Throws binfile::FormatError on a run
// that leaves the scan loop, binfile::RunLimitError on one that exceeds binfile::kMaxRunEvents.
ScanTimeline record_scan_timeline(const binfile::CompiledFile &file, const binfile::EventTable &table,
                                  const binfile::Header &header, int pass = 1);

}  // namespace seqdump

#endif
