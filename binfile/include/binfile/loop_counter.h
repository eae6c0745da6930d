/* The counted loops of a scan run: which pass of each loop the run is in, and where the run goes
 * after a loop's end event. Scan loops after the first count as loops too; the first scan loop
 * and the epilogue's loop do not (the scan machine runs the first scan loop pass by pass). */
#ifndef BINFILE_LOOP_COUNTER_H
#define BINFILE_LOOP_COUNTER_H

#include "binfile/event_table.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace binfile {

// Where an event lies in the counted loops around it: pass 3 of 8 of the loop over cells 282-292.
struct LoopPass {
    int start_cell = 0;
    int end_cell = 0;
    int64_t pass = 1;
    int64_t count = 1;
};

class LoopCounter {
public:
    // The table must outlive the counter.
    explicit LoopCounter(const EventTable &table);

    // The index of the event the run goes to after the event at `index`: back to the loop's first
    // cell while the loop has passes left, to the argument of a continue event, else the next one.
    // Counts the loop's pass; the caller checks that the index lies where the run may go.
    std::size_t next_index(const Event &e, std::size_t index);

    // The loops around `cell`, outermost first, with the pass the run is in.
    std::vector<LoopPass> passes(int cell) const;

private:
    const EventTable &table_;
    // The loop each event closes, by event index (null where it closes none): the run asks at
    // every event, so no search.
    std::vector<const Loop *> loop_closed_by_;
    // Passes still to run, by the index of the loop's end event; -1 while the run is outside it.
    std::vector<int64_t> remaining_;
    // The loops by the cell of their end, in that order, for passes().
    std::vector<std::pair<int, const Loop *>> loops_by_end_;
};

}  // namespace binfile

#endif
