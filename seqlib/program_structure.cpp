// Prologue, scan-loop closing and epilogue.
#include "seqlib/program_structure.h"

#include "seqlib/acquisition.h"
#include "seqlib/channels.h"
#include "seqlib/config.h"
#include "seqlib/error_codes.h"
#include "event_writer.h"
#include "seqlib/gradients.h"
#include "image.h"
#include "seqlib/phase_lists.h"
#include "program_file.h"
#include "run_mode.h"
#include "seqlib/scan_structure.h"
#include "seqlib/shaped_pulse.h"

#include <cstdint>
#include <initializer_list>
#include <strings.h>

// Shared by every function below. structure_reset must run before seq_begin: without it
// first_close stays false, so the first scan-loop end skips the data-transfer set-up, and
// scan_index stays 0.
StructureState seq_structure;

namespace {

// Passed to set_epilogue_loop_count only by the four-channel and accumulate epilogues; the plain
// epilogue sets no epilogue loop.
constexpr int EPILOGUE_LOOP_COUNT = 127;

// Appends an event with an opcode chosen by the library (no control is counted).
void emit(double duration_us, uint32_t control, uint32_t opcode, uint32_t argument)
{
    set_pending(static_cast<int>(opcode), argument);
    put_event(control, duration_us);
}

uint32_t transfer_channel_bit()
{
    // Shifts the channel-1 transfer bit left by receiver_channel - 1, so receiver channel 3 gives
    // kTransferChannel1 << 2; receiver_channel must be 1 or more.
    return binfile::value::kTransferChannel1 << (seq_channels.receiver_channel - 1);
}

int pop_scan_count()
{
    // An empty stack gives 0, so a scan-loop end with no count left records 0 scans.
    if (seq_structure.scan_depth == 0) return 0;
    return seq_structure.scan_stack[--seq_structure.scan_depth];
}

void append_epilogue(uint32_t control)
{
    // Packs the low 8 bits of each selected channel's receiver into one byte of the channel-mask
    // word, channel 1 in the lowest byte: mask 3 with receivers 1 and 2 gives 0x0201. This
    // overwrites the mask that seq_end stored just before.
    if (seq_config.hardware_type == HARDWARE_FOUR_CHANNEL) {
        const int mask = seq_channels.channel_mask;
        uint32_t receivers = 0;
        if (mask & 1) receivers |= static_cast<uint32_t>(seq_config.channel[1].receiver) & 0xFF;
        if (mask & 2) receivers |= (static_cast<uint32_t>(seq_config.channel[2].receiver) & 0xFF) << 8;
        // Channels 3 and 4 both follow mask bit 2, as the four-channel hardware expects.
        if (mask & 4) {
            receivers |= (static_cast<uint32_t>(seq_config.channel[3].receiver) & 0xFF) << 16;
            receivers |= (static_cast<uint32_t>(seq_config.channel[4].receiver) & 0xFF) << 24;
        }
        set_image_word(binfile::word::kChannelMask, receivers);
        emit(1000, 0, binfile::op::kDataBufferSetup, 0);
        // The loop end below jumps to setup_cell + 2, counted from the cell read right after the
        // buffer set-up, so the set-up itself is not repeated.
        const int setup_cell = seq_events.cell;
        // One transfer per channel, argument (kTransferChannel1 << i) | 1, each followed by a
        // 1-microsecond event with opcode 0.
        for (int i = 0; i < 4; ++i) {
            emit(50000, control, binfile::op::kDataTransfer, (binfile::value::kTransferChannel1 << i) | 1);
            emit(1, 0, 0, 0);
        }
        emit(100, 0, binfile::op::kEpilogue, binfile::value::kBufferPoints);
        emit(1000, 0, binfile::op::kLoopEndSlot3, static_cast<uint32_t>(setup_cell + 2));
        set_epilogue_loop_count(EPILOGUE_LOOP_COUNT);
    } else if (seq_scan.accumulate) {
        emit(1000, 0, binfile::op::kDataBufferSetup, 0);
        emit(25000, control, binfile::op::kDataTransfer,
             transfer_channel_bit() | binfile::value::kTransferAccumulate | 1);
        const int transfer_cell = seq_events.cell;
        emit(100, 0, binfile::op::kEpilogue, binfile::value::kBufferPoints);
        emit(1000, 0, binfile::op::kLoopEndSlot3, static_cast<uint32_t>(transfer_cell));
        set_epilogue_loop_count(EPILOGUE_LOOP_COUNT);
    } else {
        // Otherwise two passes (25000, then 75000 microseconds per transfer), each with four
        // buffer set-ups at offsets 0, 1, 2 and 3 times kBufferPoints, each followed by a
        // transfer: eight pairs in all and no epilogue loop.
        for (double transfer_us : {25000.0, 75000.0}) {
            for (uint32_t buffer = 0; buffer < 4 * binfile::value::kBufferPoints;
                 buffer += binfile::value::kBufferPoints) {
                emit(100, 0, binfile::op::kDataBufferSetup, buffer);
                emit(transfer_us, control, binfile::op::kDataTransfer, transfer_channel_bit() | 1);
            }
        }
    }
}

}  // namespace

void structure_reset()
{
    seq_structure = StructureState{};
    // The first scan-loop end uses kScanLoopEnd; seq_end advances it after each closing.
    seq_structure.scan_index = binfile::op::kScanLoopEnd;
    seq_structure.first_close = true;
    // -1 marks an output as unset, so seq_begin emits no event for it.
    for (int &value : seq_structure.static_output) value = -1;
}

void seq_begin(int scans)
{
    // The pulse programmer counts scans unsigned: -1 would run four thousand million of them.
    if (scans < 0) {
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE, "NS = %d (0 or more)", scans);
        return;
    }
    StructureState &s = seq_structure;
    // Only SCAN_STACK_DEPTH counts are kept; a further count is dropped without an error.
    if (s.scan_depth < SCAN_STACK_DEPTH) s.scan_stack[s.scan_depth++] = scans;
    begin_scan_structure();
    clear_shaped_pulse();
    clear_gradient_selection();

    begin_event_table();
    emit(25000, 0, binfile::op::kPrologue66, 0);
    emit(4, 0, binfile::op::kPrologue81, 0);
    // The 50000-microsecond event carries kZeroMemory only in a zeroing run, otherwise opcode 0.
    emit(50000, 0, seq_run.zeroing ? binfile::op::kZeroMemory : 0, 0);
    // One 10-microsecond event per static output that was set, with its value as the argument.
    for (int i = 0; i < binfile::op::kStaticOutputs; ++i) {
        if (s.static_output[i] >= 0)
            emit(10, 0, binfile::op::kStaticOutputBase + i, static_cast<uint32_t>(s.static_output[i]));
    }
    emit(100, 0, binfile::op::kPrologue178, 0);
    // This 1-microsecond event is the trigger point: every scan-loop end jumps back to
    // scan_start_cell, and seq_end may rewrite this cell's opcode to kWaitTrigger.
    emit(1, 0, 0, 0);
    s.trigger_cell = seq_events.cell;
    s.scan_start_cell = seq_events.cell;
    emit(2500, 0, binfile::op::kPrologue65, 0);
    emit(50, 0, binfile::op::kDataBufferSetup, 0);
    emit(50, 0, binfile::op::kDataBufferSetup104, 0);
}

void close_scan_loop(double duration_us, uint32_t control, uint32_t index)
{
    StructureState &s = seq_structure;
    const uint32_t start = static_cast<uint32_t>(s.scan_start_cell);
    // Only the first closing plans the transfer and inserts the set-up, the transfer, the header
    // words and the phase-list lengths.
    if (s.first_close) {
        s.first_close = false;
        plan_data_transfer(seq_acq.data_points, s.force_setup);

        // A positive force setting selects the alternative set-up, whose argument is setup_word
        // with kAlternativeSetupFlag added; otherwise a plain buffer set-up.
        if (s.force_setup > 0)
            emit(50, 0, binfile::op::kAlternativeDataSetup,
                 static_cast<uint32_t>(s.setup_word) | binfile::value::kAlternativeSetupFlag);
        else
            emit(50, 0, binfile::op::kDataBufferSetup, 0);
        emit(25000, control, binfile::op::kDataTransfer,
             transfer_channel_bit() | static_cast<uint32_t>(seq_scan.transfer_divider));
        set_image_word(binfile::word::kTransferDivider, static_cast<uint32_t>(seq_scan.transfer_divider));
        set_image_word(binfile::word::kForceSetting, static_cast<uint32_t>(s.force_setup));
        set_image_word(binfile::word::kHardwareType, static_cast<uint32_t>(seq_config.hardware_type));

        int length_events = 0;
        // Lists 1 to kPhaseLists; each used list adds a 10-microsecond event carrying its length
        // minus 1.
        for (int n = 1; n <= binfile::value::kPhaseLists; ++n) {
            if (!seq_phase_lists[n].used) continue;
            emit(10, 0, binfile::op::kListLengthBase + n,
                 static_cast<uint32_t>(seq_phase_lists[n].length - 1));
            ++length_events;
        }
        // The inserted list events and the fixed frame are taken from the loop-end event: 50000
        // with two used lists gives 50000 - (27651 + 20) = 22329 microseconds.
        emit(duration_us - (SCAN_FRAME_US + 10 * length_events), control, index, start);
    } else {
        emit(duration_us, control, index, start);
    }
    const int scans = pop_scan_count();
    // kScanLoopEnd stores the count in kScans; any other index stores it at kFurtherScansBase +
    // index, so index 19 goes to kFurtherScansBase + 19.
    set_image_word(index == binfile::op::kScanLoopEnd
                       ? binfile::word::kScans
                       : binfile::word::kFurtherScansBase + static_cast<int>(index),
                   static_cast<uint32_t>(scans));
}

void seq_end(double duration_us, uint32_t control)
{
    StructureState &s = seq_structure;
    mark_run_finished();

    close_scan_loop(duration_us, control, s.scan_index);
    // Advances 2, then 19, 20 and so on: kScanLoopEnd moves to kFirstFurtherScanLoopEnd, any later
    // index to the next one.
    s.scan_index =
        s.scan_index == binfile::op::kScanLoopEnd ? binfile::op::kFirstFurtherScanLoopEnd : s.scan_index + 1;

    emit(50000, 0, 0, 0);
    // The idle event's cell is the target of the kContinue event appended after the epilogue.
    const int idle_cell = seq_events.cell;

    set_image_word(binfile::word::kChannelMask, static_cast<uint32_t>(settle_channel_mask()));
    append_epilogue(control);

    emit(1000, 0, binfile::op::kContinue, static_cast<uint32_t>(idle_cell));
    emit(10000, 0, binfile::op::kLastEvent, 0);

    // Each event takes two image words, so the trigger point's opcode lies at 2 * trigger_cell +
    // kEventOpcode; cells below kFirstEventCell are never rewritten.
    if (s.trigger && s.trigger_cell >= binfile::kFirstEventCell)
        set_image_word(2 * s.trigger_cell + binfile::kEventOpcode, binfile::op::kWaitTrigger);
    // Each acquisition argument gets the accumulate flag and is then moved into its receiver's
    // byte: receiver channel 2 shifts it left by 8.
    const int shift = 8 * (seq_channels.receiver_channel - 1);
    for (int i = 0; i < seq_scan.acquisitions; ++i) {
        const int word = seq_scan.acquisition_arg_words[i];
        set_image_word(word,
                       (seq_image[word] | (seq_scan.accumulate ? binfile::value::kAcquireAccumulate : 0u))
                           << shift);
    }

    // Comes last because it fills the header from the finished image and reports the write and
    // settings errors.
    write_program_file();
}

void set_trigger(const char *text)
{
    // Any case of "yes" turns the trigger on; null or any other text turns it off.
    seq_structure.trigger = text != nullptr && strcasecmp(text, "yes") == 0;
}

void set_dummy_scans(int scans)
{
    // A negative count is refused and leaves the dummy-scan word as it was.
    if (scans < 0) {
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE, "DS = %d (0 or more)", scans);
        return;
    }
    set_image_word(binfile::word::kDummyScans, static_cast<uint32_t>(scans));
}

void set_static_output(int index, int value)
{
    // The value takes effect in the prologue of the next seq_begin.
    if (index >= 0 && index < binfile::op::kStaticOutputs) seq_structure.static_output[index] = value;
}

int get_static_output(int index)
{
    // An out-of-range index reads as -1, the same as an unset output.
    return (index >= 0 && index < binfile::op::kStaticOutputs) ? seq_structure.static_output[index] : -1;
}
