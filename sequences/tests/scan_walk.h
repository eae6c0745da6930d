// Test support for the sequence programs: runs one scan of a compiled program as the pulse
// programmer would (from the trigger point to the scan-loop end, counted loops repeated) and adds
// up the event durations, so that tests can check pulse spacings, echo times and gradient
// lengths on the compiled file itself.
#ifndef SEQUENCES_TESTS_SCAN_WALK_H
#define SEQUENCES_TESTS_SCAN_WALK_H

#include "program_image.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

struct WalkedEvent {
    int cell;
    int64_t start_ticks;
    int64_t ticks; // a playback counts its rows or points times its ticks per row
    ImageEvent event;
};

// A stretch of time: an RF pulse, an acquisition's data window, a gradient pulse.
struct Span {
    int64_t start_ticks;
    int64_t end_ticks;
    double centre_ticks() const { return 0.5 * static_cast<double>(start_ticks + end_ticks); }
    int64_t ticks() const { return end_ticks - start_ticks; }
};

struct ScanWalk {
    std::vector<WalkedEvent> events;
    std::vector<Span> rf_pulses;     // consecutive events with the RF1 gate on
    std::vector<Span> acquisitions;  // the whole acquisition event
    std::vector<Span> gradients;     // from the first amplitude event to the end of the playback
    std::vector<int32_t> gradient_amplitudes; // the X amplitude of each gradient pulse
    std::vector<uint32_t> tx_phase_opcodes;   // the phase opcode before each RF pulse (0: none)
};

inline bool is_loop_end(uint32_t opcode)
{
    return opcode == 4 || opcode == 8 || opcode == 16 || opcode == 32 || opcode == 191 || opcode == 192;
}

inline int loop_count_word(uint32_t opcode)
{
    switch (opcode) {
    case 4: return 30;
    case 8: return 31;
    case 16: return 32;
    case 32: return 33;
    case 191: return 106;
    default: return 107;
    }
}

// Walks the first pass of the scan loop; gate is the RF1 gate bit.
inline ScanWalk walk_scan(const ProgramImage &image, uint32_t gate = 1)
{
    // The scan loop starts at the cell named by the argument of its end (opcode 2).
    int start = -1;
    for (int cell = 256; cell <= 1534 && start < 0; cell += 2) {
        if (image.event(cell).opcode == 2) start = static_cast<int>(image.event(cell).argument);
    }
    if (start < 0) throw std::runtime_error("no scan-loop end");

    ScanWalk walk;
    std::map<int, int64_t> remaining; // loop-end cell -> passes still to run
    int64_t t = 0;
    uint32_t rows = 1, phase_opcode = 0;
    bool in_pulse = false, in_gradient = false;
    for (int cell = start, steps = 0; steps < 200000; ++steps) {
        const ImageEvent e = image.event(cell);
        const bool playback = (e.control & 0x30000) != 0;
        const int64_t ticks = playback ? static_cast<int64_t>(rows) * e.ticks : e.ticks;
        walk.events.push_back({cell, t, ticks, e});

        if (e.opcode == 140 || e.opcode == 138) rows = e.argument;
        if (e.opcode >= 58 && e.opcode <= 63) phase_opcode = e.opcode;
        if (!in_gradient && (e.opcode == 141 || e.opcode == 143 || e.opcode == 144 ||
                             (e.opcode >= 180 && e.opcode <= 182))) {
            in_gradient = true;
            walk.gradients.push_back({t, t});
            walk.gradient_amplitudes.push_back(e.opcode == 141 ? static_cast<int32_t>(e.argument) : 0);
        }
        if (in_gradient && (e.control & 0x20000)) {
            walk.gradients.back().end_ticks = t + ticks;
            in_gradient = false;
        }
        const bool gated = (e.control & gate) != 0;
        if (gated && !in_pulse) {
            walk.rf_pulses.push_back({t, t});
            walk.tx_phase_opcodes.push_back(phase_opcode);
            phase_opcode = 0;
        }
        if (gated) walk.rf_pulses.back().end_ticks = t + ticks;
        in_pulse = gated;
        if (e.control & 0x10) walk.acquisitions.push_back({t, t + ticks});
        t += ticks;

        if (e.opcode == 2) return walk;
        if (is_loop_end(e.opcode)) {
            auto it = remaining.find(cell);
            if (it == remaining.end()) {
                it = remaining.emplace(cell, image.word(loop_count_word(e.opcode))).first;
            }
            if (it->second > 0) {
                --it->second;
                cell = static_cast<int>(e.argument);
                continue;
            }
            remaining.erase(it);
        }
        cell += 2;
    }
    throw std::runtime_error("scan does not end");
}

#endif
