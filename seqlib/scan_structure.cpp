// The counted loops and acquisitions of a scan, and the data transfer they decide.
#include "seqlib/scan_structure.h"

#include "seqlib/error_codes.h"
#include "event_writer.h"
#include "image.h"

#include <cstdint>

ScanStructure seq_scan;

namespace {

// Loop slots in the order they are handed out.
const int kSlotOrder[MAX_OPEN_LOOPS] = {0, 1, 2, 4, 5};

}  // namespace

void scan_structure_reset()
{
    seq_scan = ScanStructure{};
    for (LoopSlot &slot : seq_scan.slots) slot = LoopSlot{0, 1, -1};
    seq_scan.transfer_divider = 1;
}

void begin_scan_structure()
{
    seq_scan.points_per_scan = 0;
    seq_scan.loops_opened = 0;
    for (LoopSlot &slot : seq_scan.slots) slot.count = 1;
}

void append_structure_entry(int kind, int count)
{
    ScanStructure &s = seq_scan;
    if (s.structure_count >= STRUCTURE_ENTRIES) {
        seq_error(SEQ_ERR_STRUCTURE_TOO_LONG);
        return;
    }
    s.structure[s.structure_count++] = StructureEntry{kind, count};
}

void count_acquisition_points(int data_points)
{
    seq_scan.points_per_scan += data_points;  // provisional; recomputed at the first scan-loop end
}

bool record_acquisition(int arg_word)
{
    if (seq_scan.acquisitions >= MAX_ACQUISITIONS) {
        seq_error(SEQ_ERR_TOO_MANY_ACQUIRES);
        return false;
    }
    seq_scan.acquisition_arg_words[seq_scan.acquisitions++] = arg_word;
    return true;
}

void drop_acquisitions_from(int first_cell)
{
    int kept = 0;
    for (int i = 0; i < seq_scan.acquisitions; ++i) {
        const int word = seq_scan.acquisition_arg_words[i];
        if (word < 2 * first_cell) seq_scan.acquisition_arg_words[kept++] = word;
    }
    seq_scan.acquisitions = kept;
}

int loop_begin(int count)
{
    ScanStructure &s = seq_scan;
    if (s.loops_opened >= MAX_OPEN_LOOPS) {
        seq_error(SEQ_ERR_TOO_MANY_LOOPS_OPENED);
        return -1;
    }
    const int id = s.next_loop_id++;
    s.slots[kSlotOrder[s.loops_opened++]] = LoopSlot{seq_events.cell + 2, count, id};
    append_structure_entry(STRUCTURE_LOOP_COUNT, count);
    return id;
}

int loop_end(int id)
{
    ScanStructure &s = seq_scan;
    int slot = -1;
    for (int i = 0; id >= 0 && i < binfile::kLoopSlots; ++i) {
        if (s.slots[i].id == id) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        seq_error(SEQ_ERR_TOO_MANY_LOOPS);
        return 0;
    }
    const LoopSlot &loop = s.slots[slot];
    int opcode = static_cast<int>(binfile::op::kLoopEndBySlot[slot]);
    uint32_t argument = static_cast<uint32_t>(loop.start_cell);
    if (slot >= 4) set_image_word(binfile::word::kLongLoopMark, binfile::value::kLongLoopMark);
    if (loop.count == 1) {
        opcode = binfile::op::kPlain;
        argument = 0;
    } else if (loop.count <= 0) {
        // Drop the body: the next event takes its first cell as a plain event with control 0.
        opcode = OPCODE_DROP;
        argument = 0;
        rewind_events_to(loop.start_cell - 2);
        drop_acquisitions_from(loop.start_cell);
    }
    set_pending(opcode, argument);
    append_structure_entry(STRUCTURE_LOOP_END, 0);
    count_control();
    return 0;
}

namespace {

// Counting the acquisitions of one scan. The count follows a walk of the structure list: a loop
// count pushes the loop and sets the weight to 1 when the count is above 0, else 0; an
// acquisition adds the weight; a loop end repeats the body while the loop has passes left, then
// pops it and sets the weight to 1. The body is repeated with the weight its previous pass ended
// with. Walking every pass would take time in proportion to the counts (and a count near the int
// limit would overflow its countdown), so each body is summed once per entry weight and its passes
// are added up arithmetically. Sums saturate at kCountCap, far beyond any count a program can use.
constexpr int64_t kCountCap = INT64_C(1) << 62;

int64_t capped_sum(int64_t a, int64_t b)
{
    return a >= kCountCap - b ? kCountCap : a + b;
}

int64_t capped_product(int64_t a, int64_t b)
{
    if (a == 0 || b == 0) return 0;
    return a >= kCountCap / b ? kCountCap : a * b;
}

struct WalkResult {
    int64_t acquisitions;  // weighted acquisitions counted
    int weight;            // weight after the stretch
    int next;              // entry after the stretch (its loop end, or the end of the list)
};

WalkResult walk_structure(int first, int weight, bool inside_loop);

// One counted loop whose count entry is at `at`: its passes, each entered with the weight the
// previous one ended with (the first with the weight the count sets).
WalkResult walk_loop(int at)
{
    const ScanStructure &s = seq_scan;
    const int count = s.structure[at].count;
    const int entry_weight = count > 0 ? 1 : 0;
    const WalkResult first = walk_structure(at + 1, entry_weight, true);
    if (first.next >= s.structure_count) return first;  // never closed: one pass to the end of the list

    const int64_t passes = count > 1 ? count : 1;
    int64_t total = first.acquisitions;
    if (passes > 1) {
        // The entry weight of each pass after the first is the weight the previous pass ended with:
        // the pattern repeats after at most two passes, since a weight is 0 or 1.
        const WalkResult second = walk_structure(at + 1, first.weight, true);
        if (second.weight == first.weight) {
            total = capped_sum(total, capped_product(second.acquisitions, passes - 1));
        } else {
            const WalkResult third = walk_structure(at + 1, second.weight, true);
            const int64_t pairs = (passes - 1) / 2;  // passes 2, 3 | 4, 5 | ... alternate
            total =
                capped_sum(total, capped_product(capped_sum(second.acquisitions, third.acquisitions), pairs));
            if ((passes - 1) % 2 == 1) total = capped_sum(total, second.acquisitions);
        }
    }
    return WalkResult{total, 1, first.next + 1};
}

// Walks entries from `first` with the given weight, up to the loop end that closes the loop it
// is inside of, or to the end of the list.
WalkResult walk_structure(int first, int weight, bool inside_loop)
{
    const ScanStructure &s = seq_scan;
    int64_t total = 0;
    int i = first;
    while (i < s.structure_count) {
        const StructureEntry &entry = s.structure[i];
        if (entry.kind == STRUCTURE_LOOP_COUNT) {
            const WalkResult loop = walk_loop(i);
            total = capped_sum(total, loop.acquisitions);
            weight = loop.weight;
            i = loop.next;
        } else if (entry.kind == STRUCTURE_ACQUISITION) {
            total = capped_sum(total, weight);
            ++i;
        } else if (inside_loop) {
            return WalkResult{total, weight, i};  // the loop end of the enclosing loop
        } else {
            weight = 1;  // a loop end without an open loop
            ++i;
        }
    }
    return WalkResult{total, weight, i};
}

}  // namespace

int64_t count_scan_points(int data_points)
{
    const int64_t acquisitions = walk_structure(0, 1, false).acquisitions;
    const int64_t points = capped_product(acquisitions, data_points > 0 ? data_points : 0);
    if (points > INT32_MAX) {
        // The pulse programmer counts the points of a scan in one 32-bit word.
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE,
                         "SI = %d (with the loop counts, more than %d points per scan)", data_points,
                         INT32_MAX);
        return 32;
    }
    return points > 0 ? points : 32;
}

void plan_data_transfer(int data_points, int force_setup)
{
    ScanStructure &s = seq_scan;
    s.points_per_scan = count_scan_points(data_points);
    s.accumulate = s.points_per_scan > 8192 || force_setup > 0;
    s.transfer_divider = 1;
    while (s.points_per_scan / s.transfer_divider > binfile::value::kBufferPoints) s.transfer_divider *= 2;
}

void set_epilogue_loop_count(int count)
{
    seq_scan.slots[binfile::kEpilogueLoopSlot].count = count;
}
