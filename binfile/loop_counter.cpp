/* Counting the passes of the counted loops of a scan run. */
#include "binfile/loop_counter.h"

#include <algorithm>

namespace binfile {

LoopCounter::LoopCounter(const EventTable &table) : table_(table)
{
    for (const Loop &loop : table.loops) {
        if (loop.kind == LoopKind::Counted ||
            (loop.kind == LoopKind::Scan && loop.opcode != op::kScanLoopEnd))
            loops_by_end_[loop.end_cell] = &loop;
    }
}

std::size_t LoopCounter::next_index(const Event &e, std::size_t index)
{
    const auto loop = loops_by_end_.find(e.cell);
    if (loop != loops_by_end_.end()) {
        auto it = remaining_.find(e.cell);
        if (it == remaining_.end())
            it = remaining_.emplace(e.cell, std::max<int64_t>(loop->second->count, 1) - 1).first;
        if (it->second > 0) {
            --it->second;
            return table_.index_of_cell(e.signed_argument());
        }
        remaining_.erase(it);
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
            const auto it = remaining_.find(end);
            const int64_t count = std::max<int64_t>(loop->count, 1);
            passes.push_back({loop->start_cell, end, it == remaining_.end() ? 1 : count - it->second, count});
        }
    }
    // Outermost loop first.
    std::sort(passes.begin(), passes.end(), [](const LoopPass &a, const LoopPass &b) {
        return a.end_cell - a.start_cell > b.end_cell - b.start_cell;
    });
    return passes;
}

}  // namespace binfile
