/* The event table of a compiled program, read and checked: each event with its opcode and control
 * lines decoded, the loops it closes, and how deep in loops it lies.
 *
 * The checks make sure that everything later steps follow stays inside the table: a last event
 * exists, loop and jump targets are event cells, loop counts are at least 1, a scan-loop end
 * exists, phase-list lengths fit a list, and every playback event knows its rows.
 */
#ifndef BINFILE_EVENT_TABLE_H
#define BINFILE_EVENT_TABLE_H

#include "binfile/compiled_file.h"
#include "binfile/control_lines.h"
#include "binfile/layout.h"
#include "binfile/opcodes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace binfile {

struct Event {
    int cell = 0;
    uint32_t control = 0;
    uint32_t opcode = 0;
    int32_t ticks = 0;  // duration in clock ticks; per row or sample for a playback event
    uint32_t argument = 0;
    OpcodeInfo op;
    ControlLines lines;
    int depth = 0;              // number of loops (the scan loop included) whose body holds it
    int64_t playback_rows = 0;  // playback events: rows (gradient) or samples (shape) played

    int32_t signed_argument() const { return static_cast<int32_t>(argument); }
    // Length of the event in ticks: ticks, or rows x ticks for a playback event.
    int64_t total_ticks() const { return playback_rows > 0 ? playback_rows * ticks : ticks; }
};

enum class LoopKind { Scan, Counted, Epilogue };

struct Loop {
    LoopKind kind = LoopKind::Counted;
    int slot = 0;  // loop slot 0 to 5 (3 is the epilogue's); scan loops: 0 for the first
    uint32_t opcode = 0;
    int start_cell = 0;  // first cell of the body
    int end_cell = 0;    // cell of the event that closes it
    int64_t count = 0;   // passes: count words hold count - 1; a scan loop's word holds NS
    int count_word = 0;  // header word the count comes from
};

struct EventTable {
    int clock = 100;             // ticks per microsecond
    std::vector<Event> events;   // from cell 256 to the last event
    std::vector<Loop> loops;     // in the order of their closing events
    std::size_t scan_end = 0;    // index of the first scan-loop end (opcode 2)
    std::size_t scan_start = 0;  // index of the trigger point the scan loop returns to
    std::array<int, value::kPhaseLists + 1>
        list_length{};  // [n] = length of phase list n from its length event, 0 if none

    std::size_t index_of_cell(int cell) const
    {
        return static_cast<std::size_t>((cell - kFirstEventCell) / 2);
    }
    bool holds_cell(int cell) const
    {
        return cell >= kFirstEventCell && cell % 2 == 0 && index_of_cell(cell) < events.size();
    }
    const Loop *scan_loop() const;
    double us(int64_t ticks) const { return static_cast<double>(ticks) / clock; }
};

// Reads and checks the event table; throws FormatError.
EventTable read_event_table(const CompiledFile &file);

}  // namespace binfile

#endif
