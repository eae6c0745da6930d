// Walking one pass of a compiled program's scan loop, for timing tests.
#include "scan_walk.h"

#include <map>

namespace {

constexpr uint32_t kReceiverGate = 0x10;
constexpr int kMaxExecuted = 1000000;

// Loop-end opcodes by slot and the header word holding that slot's count - 1.
int loop_count_word(uint32_t opcode)
{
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

std::vector<Span> runs(const std::vector<ExecutedEvent> &events, uint32_t bits)
{
    std::vector<Span> spans;
    bool open = false;
    for (const ExecutedEvent &e : events) {
        const bool on = (e.event.control & bits) != 0;
        if (on && open) {
            spans.back().end_ticks = e.start_ticks + e.event.ticks;
        } else if (on) {
            spans.push_back({e.start_ticks, e.start_ticks + e.event.ticks, e.cell});
        }
        open = on;
    }
    return spans;
}

} // namespace

ScanWalk walk_scan(const ProgramImage &image, int trigger_cell)
{
    ScanWalk walk;
    std::map<int, int64_t> remaining; // passes left of each open loop, by its end cell
    int cell = trigger_cell;
    int64_t t = 0;
    while (walk.events.size() < kMaxExecuted && cell >= 256 && cell <= 1534) {
        const ImageEvent e = image.event(cell);
        walk.events.push_back({cell, t, e});
        t += e.ticks;
        if (e.opcode == 2) {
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

std::vector<Span> ScanWalk::pulses(uint32_t gate_bit) const
{
    return runs(events, gate_bit);
}

std::vector<Span> ScanWalk::acquisitions() const
{
    std::vector<Span> spans;
    for (const ExecutedEvent &e : events) {
        if (e.event.control & kReceiverGate) spans.push_back({e.start_ticks, e.start_ticks + e.event.ticks, e.cell});
    }
    return spans;
}

double echo_point_ticks(const Span &acquisition, const ProgramImage &image)
{
    const double ticks_per_us = image.word(4003);
    const double acq_ticks = image.word(19) * image.dwell_us() * ticks_per_us;
    return acquisition.end_ticks - acq_ticks / 2;
}
