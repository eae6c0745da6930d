// Prologue, counted loops, scan-loop closing and epilogue.
#include "program_structure.h"

#include "acquisition.h"
#include "config.h"
#include "errors.h"
#include "events.h"
#include "frame.h"
#include "gradients.h"
#include "image.h"
#include "phase_lists.h"
#include "program_file.h"

#include <cstdint>
#include <initializer_list>
#include <strings.h>

StructureState seq_structure;

namespace {

constexpr int OPCODE_SCAN_START_SETUP = 65;
constexpr int OPCODE_DATA_SETUP = 103;
constexpr int OPCODE_DATA_SETUP_2 = 104;
constexpr int OPCODE_FORCED_SETUP = 189;
constexpr int OPCODE_TRANSFER = 0x20000;
constexpr int OPCODE_EPILOGUE = 122;
constexpr int OPCODE_EPILOGUE_LOOP = 32;
constexpr int OPCODE_CONTINUE_AT = 28;
constexpr int OPCODE_LAST_EVENT = 0x4000;
constexpr int OPCODE_WAIT_TRIGGER = 107;
constexpr uint32_t TRANSFER_BUFFER_POINTS = 2072;
constexpr int EPILOGUE_SLOT = 3;

// Loop slots in the order they are handed out, and the loop-end opcode of each slot.
const int kSlotOrder[MAX_OPEN_LOOPS] = {0, 1, 2, 4, 5};
const int kLoopEndOpcodes[LOOP_SLOTS] = {4, 8, 16, 32, 191, 192};

// Appends an event with an opcode chosen by the library (no control is counted).
void emit(double duration_us, uint32_t control, int opcode, uint32_t argument)
{
    set_pending(opcode, argument);
    put_event(control, duration_us);
}

uint32_t transfer_channel_bit()
{
    return 0x4000u << (seq_acq.receiver_channel - 1);
}

int pop_scan_count()
{
    if (seq_structure.scan_depth == 0) return 0;
    return seq_structure.scan_stack[--seq_structure.scan_depth];
}

void append_epilogue(uint32_t control)
{
    StructureState &s = seq_structure;
    if (seq_config.hardware_type == HARDWARE_FOUR_CHANNEL) {
        const int mask = seq_acq.channel_mask;
        uint32_t receivers = 0;
        if (mask & 1) receivers |= static_cast<uint32_t>(seq_config.channel[1].receiver) & 0xFF;
        if (mask & 2) receivers |= (static_cast<uint32_t>(seq_config.channel[2].receiver) & 0xFF) << 8;
        // Channels 3 and 4 both follow mask bit 2, as the four-channel hardware expects.
        if (mask & 4) {
            receivers |= (static_cast<uint32_t>(seq_config.channel[3].receiver) & 0xFF) << 16;
            receivers |= (static_cast<uint32_t>(seq_config.channel[4].receiver) & 0xFF) << 24;
        }
        seq_image[WORD_CHANNELS] = receivers;
        emit(1000, 0, OPCODE_DATA_SETUP, 0);
        const int setup_cell = seq_events.cell;
        for (int i = 0; i < 4; ++i) {
            emit(50000, control, OPCODE_TRANSFER, (0x4000u << i) | 1);
            emit(1, 0, 0, 0);
        }
        emit(100, 0, OPCODE_EPILOGUE, TRANSFER_BUFFER_POINTS);
        emit(1000, 0, OPCODE_EPILOGUE_LOOP, static_cast<uint32_t>(setup_cell + 2));
        s.slots[EPILOGUE_SLOT].count = 127;
    } else if (s.accumulate) {
        emit(1000, 0, OPCODE_DATA_SETUP, 0);
        emit(25000, control, OPCODE_TRANSFER, transfer_channel_bit() | 0x80001);
        const int transfer_cell = seq_events.cell;
        emit(100, 0, OPCODE_EPILOGUE, TRANSFER_BUFFER_POINTS);
        emit(1000, 0, OPCODE_EPILOGUE_LOOP, static_cast<uint32_t>(transfer_cell));
        s.slots[EPILOGUE_SLOT].count = 127;
    } else {
        for (double transfer_us : {25000.0, 75000.0}) {
            for (uint32_t buffer = 0; buffer < 4 * TRANSFER_BUFFER_POINTS; buffer += TRANSFER_BUFFER_POINTS) {
                emit(100, 0, OPCODE_DATA_SETUP, buffer);
                emit(transfer_us, control, OPCODE_TRANSFER, transfer_channel_bit() | 1);
            }
        }
    }
}

}  // namespace

void structure_reset()
{
    seq_structure = StructureState{};
    for (LoopSlot &slot : seq_structure.slots) slot = LoopSlot{0, 1, -1};
    seq_structure.scan_index = 2;
    seq_structure.first_close = true;
    seq_structure.transfer_divider = 1;
    for (int &value : seq_structure.static_output) value = -1;
}

void append_structure_entry(int kind, int count)
{
    StructureState &s = seq_structure;
    if (s.structure_count >= STRUCTURE_ENTRIES) {
        seq_error(SEQ_ERR_STRUCTURE_TOO_LONG);
        return;
    }
    s.structure[s.structure_count++] = StructureEntry{kind, count};
}

void seq_begin(int scans)
{
    // The pulse programmer counts scans unsigned: -1 would run four thousand million of them.
    if (scans < 0) {
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE, "NS = %d (0 or more)", scans);
        return;
    }
    StructureState &s = seq_structure;
    if (s.scan_depth < SCAN_STACK_DEPTH) s.scan_stack[s.scan_depth++] = scans;
    s.points_per_scan = 0;
    seq_events.pending_arg = 0;
    seq_events.shaped_pulse_pending = false;
    clear_gradient_selection();
    s.loops_opened = 0;
    for (LoopSlot &slot : s.slots) slot.count = 1;

    seq_events.cell = EVENT_FIRST_CELL - 2;
    emit(25000, 0, 66, 0);
    emit(4, 0, 81, 0);
    emit(50000, 0, seq_frame.zeroing ? 44 : 0, 0);
    for (int i = 0; i < STATIC_OUTPUTS; ++i) {
        if (s.static_output[i] >= 0) emit(10, 0, 151 + i, static_cast<uint32_t>(s.static_output[i]));
    }
    emit(100, 0, 178, 0);
    emit(1, 0, 0, 0);
    s.trigger_cell = seq_events.cell;
    s.scan_start_cell = seq_events.cell;
    emit(2500, 0, OPCODE_SCAN_START_SETUP, 0);
    emit(50, 0, OPCODE_DATA_SETUP, 0);
    emit(50, 0, OPCODE_DATA_SETUP_2, 0);
}

int loop_begin(int count)
{
    StructureState &s = seq_structure;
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
    StructureState &s = seq_structure;
    int slot = -1;
    for (int i = 0; id >= 0 && i < LOOP_SLOTS; ++i) {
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
    int opcode = kLoopEndOpcodes[slot];
    uint32_t argument = static_cast<uint32_t>(loop.start_cell);
    if (slot >= 4) seq_image[WORD_LONG_LOOP_FLAG] = 12000;
    if (loop.count == 1) {
        opcode = OPCODE_PLAIN;
        argument = 0;
    } else if (loop.count <= 0) {
        // Drop the body: the next event takes its first cell as a plain event with control 0.
        opcode = OPCODE_DROP;
        argument = 0;
        seq_events.cell = loop.start_cell - 2;
        drop_acquisitions_from(loop.start_cell);
    }
    set_pending(opcode, argument);
    append_structure_entry(STRUCTURE_LOOP_END, 0);
    seq_events.pending_controls++;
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
    const StructureState &s = seq_structure;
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
    const StructureState &s = seq_structure;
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

int64_t count_scan_points()
{
    const int64_t acquisitions = walk_structure(0, 1, false).acquisitions;
    const int64_t points = capped_product(acquisitions, seq_acq.data_points > 0 ? seq_acq.data_points : 0);
    if (points > INT32_MAX) {
        // The pulse programmer counts the points of a scan in one 32-bit word.
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE,
                         "SI = %d (with the loop counts, more than %d points per scan)", seq_acq.data_points,
                         INT32_MAX);
        return 32;
    }
    return points > 0 ? points : 32;
}

void close_scan_loop(double duration_us, uint32_t control, int index)
{
    StructureState &s = seq_structure;
    const uint32_t start = static_cast<uint32_t>(s.scan_start_cell);
    if (s.first_close) {
        s.first_close = false;
        s.points_per_scan = count_scan_points();
        s.accumulate = s.points_per_scan > 8192 || s.force_setup > 0;
        s.transfer_divider = 1;
        while (s.points_per_scan / s.transfer_divider > TRANSFER_BUFFER_POINTS) s.transfer_divider *= 2;

        if (s.force_setup > 0)
            emit(50, 0, OPCODE_FORCED_SETUP, static_cast<uint32_t>(s.setup_word) | 0x200);
        else
            emit(50, 0, OPCODE_DATA_SETUP, 0);
        emit(25000, control, OPCODE_TRANSFER,
             transfer_channel_bit() | static_cast<uint32_t>(s.transfer_divider));
        seq_image[WORD_TRANSFER_DIVIDER] = static_cast<uint32_t>(s.transfer_divider);
        seq_image[WORD_FORCE_SETUP] = static_cast<uint32_t>(s.force_setup);
        seq_image[WORD_HARDWARE_TYPE] = static_cast<uint32_t>(seq_config.hardware_type);

        int length_events = 0;
        for (int n = 1; n <= PHASE_LISTS; ++n) {
            if (!seq_phase_lists[n].used) continue;
            emit(10, 0, 66 + n, static_cast<uint32_t>(seq_phase_lists[n].length - 1));
            ++length_events;
        }
        emit(duration_us - (SCAN_FRAME_US + 10 * length_events), control, index, start);
    } else {
        emit(duration_us, control, index, start);
    }
    const int scans = pop_scan_count();
    set_image_word(index == 2 ? WORD_SCAN_COUNT : 21 + index, static_cast<uint32_t>(scans));
}

void seq_end(double duration_us, uint32_t control)
{
    StructureState &s = seq_structure;
    seq_frame.finished = true;

    close_scan_loop(duration_us, control, s.scan_index);
    s.scan_index = s.scan_index == 2 ? 19 : s.scan_index + 1;

    emit(50000, 0, 0, 0);
    const int idle_cell = seq_events.cell;

    if (seq_acq.channel_mask == 0) seq_acq.channel_mask = 1;
    seq_image[WORD_CHANNELS] = static_cast<uint32_t>(seq_acq.channel_mask);
    append_epilogue(control);

    emit(1000, 0, OPCODE_CONTINUE_AT, static_cast<uint32_t>(idle_cell));
    emit(10000, 0, OPCODE_LAST_EVENT, 0);

    if (s.trigger && s.trigger_cell >= EVENT_FIRST_CELL) {
        seq_image[2 * s.trigger_cell + 1] = OPCODE_WAIT_TRIGGER;
    }
    const int shift = 8 * (seq_acq.receiver_channel - 1);
    for (int i = 0; i < seq_acq.acquisitions; ++i) {
        uint32_t &argument = seq_image[seq_acq.acquisition_arg_words[i]];
        argument = (argument | (s.accumulate ? 16u : 0u)) << shift;
    }

    write_program_file();
}

void set_trigger(const char *text)
{
    seq_structure.trigger = text != nullptr && strcasecmp(text, "yes") == 0;
}

void set_dummy_scans(int scans)
{
    if (scans < 0) {
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE, "DS = %d (0 or more)", scans);
        return;
    }
    seq_image[WORD_DUMMY_SCANS] = static_cast<uint32_t>(scans);
}

void set_static_output(int index, int value)
{
    if (index >= 0 && index < STATIC_OUTPUTS) seq_structure.static_output[index] = value;
}

int get_static_output(int index)
{
    return (index >= 0 && index < STATIC_OUTPUTS) ? seq_structure.static_output[index] : -1;
}
