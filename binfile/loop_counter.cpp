/* Counting the passes of the counted loops of a scan run. */
#include "binfile/loop_counter.h"

#include <algorithm>

namespace binfile {

// The constructor indexes each counted loop, and each scan loop whose opcode is not
// op::kScanLoopEnd, twice: by the event that closes it and by its end cell in sorted order.
// next_index uses the first index to count passes at each end event. passes() uses the second to
// report the loops around a cell. remaining_ holds, per end event, the passes still to run: it is
// set on the first arrival and reset to -1 when the loop ends, so a loop entered again starts its
// count over. passes() is current only if the run calls next_index for each executed event in
// order.
LoopCounter::LoopCounter(const EventTable &table)
    : table_(table), loop_closed_by_(table.events.size(), nullptr), remaining_(table.events.size(), -1)
{
    for (const Loop &loop : table.loops) {
        if (!(loop.kind == LoopKind::Counted ||
              (loop.kind == LoopKind::Scan && loop.opcode != op::kScanLoopEnd)))
            continue;
        // Two loops closed by one cell: the later in the table's order counts.
        if (table.holds_cell(loop.end_cell)) loop_closed_by_[table.index_of_cell(loop.end_cell)] = &loop;
        // loops_by_end_ stays sorted by end cell; a later loop with the same end cell replaces the
        // earlier one, as in loop_closed_by_.
        const auto at = std::lower_bound(loops_by_end_.begin(), loops_by_end_.end(), loop.end_cell,
                                         [](const auto &entry, int cell) { return entry.first < cell; });
        if (at != loops_by_end_.end() && at->first == loop.end_cell)
            at->second = &loop;
        else
            loops_by_end_.insert(at, {loop.end_cell, &loop});
    }
}

std::size_t LoopCounter::next_index(const Event &e, std::size_t index)
{
    // The run passes the table's own event at its index; anything else is found by its cell.
    const std::size_t at = index < loop_closed_by_.size() && &table_.events[index] == &e ? index
                           : table_.holds_cell(e.cell)                                  ? table_.index_of_cell(e.cell)
                                                                                        : loop_closed_by_.size();
    // An `at` past the table means the cell is not held, so no loop is closed here.
    const Loop *loop = at < loop_closed_by_.size() ? loop_closed_by_[at] : nullptr;
    if (loop != nullptr) {
        int64_t &remaining = remaining_[at];
        // On the first arrival, a count of 8 leaves 7 passes after this one; a count of 0 or less
        // counts as 1 and falls straight through.
        if (remaining < 0) remaining = std::max<int64_t>(loop->count, 1) - 1;
        if (remaining > 0) {
            --remaining;
            return table_.index_of_cell(e.signed_argument());
        }
        // The loop is finished; -1 makes the next entry count from the start.
        remaining = -1;
    } else if (e.op.kind == OpKind::Continue) {
        return table_.index_of_cell(e.signed_argument());
    }
    return index + 1;
}

std::vector<LoopPass> LoopCounter::passes(int cell) const
{
    std::vector<LoopPass> passes;
    for (const auto &[end, loop] : loops_by_end_) {
        if (loop->start_cell <= cell && cell <= end) {
            const int64_t remaining = table_.holds_cell(end) ? remaining_[table_.index_of_cell(end)] : -1;
            const int64_t count = std::max<int64_t>(loop->count, 1);
            // With count 8 and 5 remaining, the run is in pass 3; a loop the run is not inside
            // reports pass 1.
            passes.push_back({loop->start_cell, end, remaining < 0 ? 1 : count - remaining, count});
        }
    }
    // Outermost loop first.
    std::sort(passes.begin(), passes.end(), [](const LoopPass &a, const LoopPass &b) {
        // The widest span is outermost; spans of equal width keep no fixed order.
        return a.end_cell - a.start_cell > b.end_cell - b.start_cell;
    });
    return passes;
}

}  // namespace binfile
