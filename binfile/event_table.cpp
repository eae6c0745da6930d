/* Reading the event table from the image and checking what the scan run and the listing follow. */
#include "binfile/event_table.h"

#include <string>

namespace binfile {

namespace {

std::string at_cell(const Event &e)
{
    return "event at cell " + std::to_string(e.cell);
}

// The argument is taken as a signed cell and must be a cell the table holds. For a backward jump
// (a loop end) it must also be at or before the jumping event, so a loop end at cell 300 that
// jumps to 302 is refused. Callers run after read_events has succeeded, so events.back() exists.
void check_target(const EventTable &table, const Event &e, bool backward)
{
    const int target = e.signed_argument();
    if (!table.holds_cell(target) || (backward && target > e.cell)) {
        throw FormatError(at_cell(e) + " (" + e.op.name + ") jumps to cell " + std::to_string(target) +
                          ", which is not " + (backward ? "an event cell at or before it" : "an event cell") +
                          " (the table holds cells 256 to " + std::to_string(table.events.back().cell) + ")");
    }
}

// Walks every other cell from kFirstEventCell, reading four fields at twice the cell index plus
// their offsets. The event with the last-event opcode is kept and ends the walk. An all-zero slot,
// or running out of cells before that opcode, throws.
void read_events(const CompiledFile &file, EventTable &table)
{
    const int type = file.hardware_type();
    for (int cell = kFirstEventCell; cell < kEndEventCell; cell += 2) {
        Event e;
        e.cell = cell;
        e.control = file.at(2 * cell + kEventControl);
        e.opcode = file.at(2 * cell + kEventOpcode);
        e.ticks = file.signed_at(2 * cell + kEventTicks);
        e.argument = file.at(2 * cell + kEventArgument);
        e.op = describe_opcode(e.opcode);
        e.lines = decode_control(e.control, type);
        // Tested before the opcode check, so an empty slot gets the clearer message about the
        // table ending.
        if (e.control == 0 && e.opcode == 0 && e.ticks == 0 && e.argument == 0) {
            throw FormatError("the event table ends at cell " + std::to_string(cell) +
                              " without a last event (opcode 16384)");
        }
        if (e.op.kind == OpKind::Unknown)
            throw FormatError(at_cell(e) + " has the unknown opcode " + std::to_string(e.opcode));
        // Ticks are read signed, so an oversized word shows as negative and is refused here.
        if (e.ticks < 1) {
            throw FormatError(at_cell(e) + " lasts " + std::to_string(e.ticks) +
                              " ticks; every event lasts at least one tick");
        }
        table.events.push_back(e);
        if (e.op.kind == OpKind::LastEvent) return;
    }
    throw FormatError(
        "the event table has no last event (opcode 16384) before the format marker at word 3072");
}

// Playback events take their rows from the row or point count set before them.
void attach_playback_rows(const CompiledFile &file, EventTable &table)
{
    // Counts and addresses carry forward in event order: each playback uses the latest values set
    // before it, and -1 means no address has been set yet. int64_t keeps address + 3 * rows from
    // overflowing.
    int64_t rows = 0, points = 0, gradient_address = -1, shape_address = -1;
    const auto table_words = static_cast<int64_t>(file.table.size());
    for (Event &e : table.events) {
        switch (e.op.kind) {
        case OpKind::GradientRows:
            rows = e.argument;
            if (rows < 1 || rows > value::kMaxGradientRows) {
                throw FormatError(at_cell(e) + " sets " + std::to_string(rows) +
                                  " gradient rows; a gradient table has 1 to 4096 rows");
            }
            break;
        case OpKind::ShapePoints:
            points = e.argument;
            if (points < 1 || points > value::kMaxShapePoints) {
                throw FormatError(at_cell(e) + " sets " + std::to_string(points) +
                                  " shape points; a shaped pulse has 1 to 4095 points");
            }
            break;
        case OpKind::GradientAddress: gradient_address = e.signed_argument(); break;
        case OpKind::ShapeAddress: shape_address = e.signed_argument(); break;
        default: break;
        }
        // Runs after the switch, so an event that sets a count or address can also play with that
        // new value.
        if (e.lines.gradient_playback && e.lines.shape_playback)
            throw FormatError(at_cell(e) + " plays a gradient table and a shaped pulse at once");
        if (e.lines.gradient_playback) {
            if (rows == 0)
                throw FormatError(at_cell(e) +
                                  " plays a gradient table with no row count (opcode 140) before it");
            // Each gradient row takes three table words. For example, 10 rows from index 100 use
            // indices 100 to 129, which needs a table of at least 130 words.
            if (gradient_address < 0 || gradient_address + 3 * rows > table_words) {
                throw FormatError(at_cell(e) + " plays " + std::to_string(rows) +
                                  " gradient rows from table index " + std::to_string(gradient_address) +
                                  ", outside the table memory of " + std::to_string(table_words) + " words");
            }
            e.playback_rows = rows;
        } else if (e.lines.shape_playback) {
            if (points == 0)
                throw FormatError(at_cell(e) +
                                  " plays a shaped pulse with no point count (opcode 138) before it");
            if (shape_address < 0 || shape_address + points > table_words) {
                throw FormatError(at_cell(e) + " plays " + std::to_string(points) +
                                  " shape points from table index " + std::to_string(shape_address) +
                                  ", outside the table memory of " + std::to_string(table_words) + " words");
            }
            e.playback_rows = points;
        }
    }
}

// Builds loops from their closing events, each spanning from its target cell to its own cell. Only
// the first-scan-loop opcode sets scan_start and scan_end, and it may appear only once. Loop slot
// 3 is the epilogue.
void read_loops(const CompiledFile &file, EventTable &table)
{
    bool scan_end_seen = false;
    for (std::size_t i = 0; i < table.events.size(); ++i) {
        const Event &e = table.events[i];
        switch (e.op.kind) {
        case OpKind::ScanLoopEnd: {
            check_target(table, e, true);
            Loop loop{LoopKind::Scan,
                      e.op.index,
                      e.opcode,
                      e.signed_argument(),
                      e.cell,
                      0,
                      scan_loop_count_word(e.opcode)};
            // Scan loops take their count word as it stands, while counted loops (below) add one.
            loop.count = file.signed_at(loop.count_word);
            table.loops.push_back(loop);
            if (e.opcode == op::kScanLoopEnd) {
                if (scan_end_seen)
                    throw FormatError(at_cell(e) + " closes the first scan loop a second time");
                scan_end_seen = true;
                table.scan_end = i;
                table.scan_start = table.index_of_cell(e.signed_argument());
            }
            break;
        }
        case OpKind::LoopEnd: {
            check_target(table, e, true);
            const int slot = e.op.index;
            Loop loop{slot == 3 ? LoopKind::Epilogue : LoopKind::Counted,
                      slot,
                      e.opcode,
                      e.signed_argument(),
                      e.cell,
                      0,
                      loop_slot_count_word(slot)};
            // The count word holds passes minus one, widened first so that the largest word plus
            // one cannot overflow. A word of 4 gives 5 passes, and a word of -1 gives 0, which is
            // refused.
            loop.count = static_cast<int64_t>(file.signed_at(loop.count_word)) + 1;
            if (loop.count < 1) {
                throw FormatError(at_cell(e) + " closes loop slot " + std::to_string(slot) +
                                  " whose count word " + std::to_string(loop.count_word) + " gives " +
                                  std::to_string(loop.count) + " passes; a loop runs at least once");
            }
            table.loops.push_back(loop);
            break;
        }
        case OpKind::Continue: check_target(table, e, false); break;
        case OpKind::ListLength:
            // The argument is unsigned, so the printed length is widened to avoid wrapping to 0
            // for an all-ones word.
            if (e.argument > value::kMaxPhaseSteps - 1) {
                throw FormatError(at_cell(e) + " gives phase list " + std::to_string(e.op.index) +
                                  " a length of " + std::to_string(static_cast<uint64_t>(e.argument) + 1) +
                                  "; a list holds at most 32 steps");
            }
            table.list_length[static_cast<std::size_t>(e.op.index)] = static_cast<int>(e.argument) + 1;
            break;
        default: break;
        }
    }
    if (!scan_end_seen) throw FormatError("the event table has no scan-loop end (opcode 2)");
    // Depth counts every loop whose range holds the event, both ends included, so nested loops add
    // up and a loop's end event counts as inside it.
    for (Event &e : table.events) {
        for (const Loop &loop : table.loops) {
            if (loop.start_cell <= e.cell && e.cell <= loop.end_cell) ++e.depth;
        }
    }
}

}  // namespace

// Returns a pointer into loops, which becomes stale if loops is changed; it is null only when no
// such loop exists.
const Loop *EventTable::scan_loop() const
{
    for (const Loop &loop : loops) {
        if (loop.kind == LoopKind::Scan && loop.opcode == op::kScanLoopEnd) return &loop;
    }
    return nullptr;
}

// The steps depend on their order: playback rows and loops both walk the events read first, and
// the reference check uses the last event.
EventTable read_event_table(const CompiledFile &file)
{
    EventTable table;
    table.clock = file.clock_ticks_per_us();
    read_events(file, table);
    attach_playback_rows(file, table);
    read_loops(file, table);
    const int32_t reference = file.signed_at(word::kReferenceCell);
    // Accepts the no-reference value, or an even cell from the first event cell up to the cell of
    // the last event.
    if (reference != value::kNoReferenceCell &&
        (reference < kFirstEventCell || reference % 2 != 0 || reference > table.events.back().cell)) {
        throw FormatError("reference cell (word 4002) is " + std::to_string(reference) +
                          ", neither -1 nor an event cell");
    }
    return table;
}

}  // namespace binfile
