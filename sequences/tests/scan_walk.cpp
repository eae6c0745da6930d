// Walking one pass of a compiled program's scan loop, for timing tests.
#include "scan_walk.h"

#include <map>

namespace {

constexpr uint32_t kReceiverGate = 0x10;
// If either bit is set, the event lasts rows x its ticks.
constexpr uint32_t kPlayback = 0x30000;  // shaped-pulse or gradient-table playback
constexpr uint32_t kGradientPlayback = 0x20000;
constexpr uint32_t kScanLoopEnd = 2;
// This bounds a walk whose loops never end; hitting it leaves complete false.
constexpr size_t kMaxExecuted = 1000000;

// The header word that holds count - 1 of the loop a loop-end opcode closes, or -1.
int loop_count_word(uint32_t opcode)
{
    // A return of -1 means the opcode closes no counted loop.
    switch (opcode) {
    case 4: return 30;
    case 8: return 31;
    case 16: return 32;
    case 32: return 33;
    case 191: return 106;
    case 192: return 107;
    default: return -1;
    }
}

// While one gradient is open, a further starting opcode opens no new one.
bool starts_gradient(uint32_t opcode)
{
    return opcode == 141 || opcode == 143 || opcode == 144 || (opcode >= 180 && opcode <= 182);
}

// The scan loop starts at the cell named by the argument of its end.
int scan_loop_start(const ProgramImage &image)
{
    // If no cell holds the scan-loop end, -1 is returned. That fails the walk's range test at
    // once, so the walk stays empty and incomplete.
    for (int cell = 256; cell <= 1534; cell += 2) {
        if (image.event(cell).opcode == kScanLoopEnd) return static_cast<int>(image.event(cell).argument);
    }
    return -1;
}

}  // namespace

ScanWalk walk_scan(const ProgramImage &image, uint32_t rf_gate)
{
    ScanWalk walk;
    // An entry is created the first time its loop end is reached and erased once it reaches 0. An
    // enclosing loop that re-enters it therefore starts the count afresh.
    std::map<int, int64_t> remaining;  // passes left of each open loop, by its end cell
    int64_t t = 0;
    // rows persists across events until opcode 140 or 138 replaces it; it starts at 1.
    uint32_t rows = 1, phase_opcode = 0;
    bool in_pulse = false, in_gradient = false;
    for (int cell = scan_loop_start(image);
         cell >= 256 && cell <= 1534 && walk.events.size() < kMaxExecuted;) {
        const ImageEvent e = image.event(cell);
        const int64_t ticks = (e.control & kPlayback) ? static_cast<int64_t>(rows) * e.ticks : e.ticks;
        walk.events.push_back({cell, t, ticks, e});

        // rows is updated after this event's own duration has been taken, so the new row count
        // applies only to later playbacks.
        if (e.opcode == 140 || e.opcode == 138) rows = e.argument;
        if (e.opcode >= 58 && e.opcode <= 63) phase_opcode = e.opcode;
        if (!in_gradient && starts_gradient(e.opcode)) {
            in_gradient = true;
            walk.gradients.push_back({t, t, cell});
            walk.gradient_amplitudes.push_back(e.opcode == 141 ? static_cast<int32_t>(e.argument) : 0);
        }
        // The first event with the gradient-playback bit closes the open gradient at its end. One
        // event can both open and close it.
        if (in_gradient && (e.control & kGradientPlayback)) {
            walk.gradients.back().end_ticks = t + ticks;
            in_gradient = false;
        }
        const bool gated = (e.control & rf_gate) != 0;
        if (gated && !in_pulse) {
            walk.rf_pulses.push_back({t, t, cell});
            walk.tx_phase_opcodes.push_back(phase_opcode);
            phase_opcode = 0;
        }
        if (gated) walk.rf_pulses.back().end_ticks = t + ticks;
        in_pulse = gated;
        // Each receiver-gated event is its own acquisition; consecutive ones are not merged.
        if (e.control & kReceiverGate) walk.acquisitions.push_back({t, t + ticks, cell});
        t += ticks;

        // The scan-loop end is recorded and timed before the break, so total_ticks includes it.
        if (e.opcode == kScanLoopEnd) {
            walk.complete = true;
            break;
        }
        const int count_word = loop_count_word(e.opcode);
        if (count_word >= 0) {
            auto it = remaining.find(cell);
            if (it == remaining.end())
                it = remaining.emplace(cell, static_cast<int64_t>(image.signed_word(count_word)) + 1).first;
            if (--it->second > 0) {
                cell = static_cast<int>(e.argument);
                continue;
            }
            remaining.erase(it);
        }
        cell += 2;
    }
    walk.total_ticks = t;
    return walk;
}

std::vector<Span> ScanWalk::pulses(uint32_t gate_bits) const
{
    std::vector<Span> spans;
    bool open = false;
    for (const WalkedEvent &e : events) {
        const bool on = (e.event.control & gate_bits) != 0;
        if (on && open) {
            spans.back().end_ticks = e.start_ticks + e.ticks;
        } else if (on) {
            spans.push_back({e.start_ticks, e.start_ticks + e.ticks, e.cell});
        }
        open = on;
    }
    return spans;
}

double echo_point_ticks(const Span &acquisition, const ProgramImage &image)
{
    // Word 4003 is taken as ticks per microsecond and word 19 as the number of data points.
    // end_ticks is converted to double in the subtraction.
    const double ticks_per_us = image.word(4003);
    const double acq_ticks = image.word(19) * image.dwell_us() * ticks_per_us;
    return acquisition.end_ticks - acq_ticks / 2;
}
