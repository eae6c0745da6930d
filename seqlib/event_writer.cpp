// The event writer: quantisation, checks, pending controls, type 3 translation, the reference.
#include "event_writer.h"

#include "seqlib/channels.h"
#include "seqlib/config.h"
#include "seqlib/control_bits.h"
#include "seqlib/error_codes.h"
#include "image.h"
#include "whole_numbers.h"

#include <cmath>

// The one event state shared by every part of the library that writes events.
EventState seq_events;

namespace {

// Runs after each event; rx_phase_expansion is not touched here and is used up only by
// take_receiver_phase_expansion.
void clear_pending()
{
    seq_events.pending_opcode = 0;
    seq_events.pending_arg = 0;
    seq_events.pending_controls = 0;
}

}  // namespace

void events_reset()
{
    // Value-initialised first, then the three fields whose start value is not zero are set.
    seq_events = EventState{};
    seq_events.cell = binfile::kCellBeforeFirstEvent;
    seq_events.clock_mhz = binfile::value::kClockStandard;
    seq_events.reference_cell = binfile::value::kNoReferenceCell;
}

void set_event_clock()
{
    seq_events.clock_mhz = event_clock_mhz(seq_config.hardware_type);
}

void begin_event_table()
{
    // Only the argument is cleared; a pending opcode and the control count survive into the new
    // table.
    seq_events.cell = binfile::kCellBeforeFirstEvent;
    seq_events.pending_arg = 0;
}

void set_pending(int opcode, uint32_t argument)
{
    seq_events.pending_opcode = opcode;
    seq_events.pending_arg = argument;
}

void count_control()
{
    seq_events.pending_controls++;
}

void discard_pending()
{
    clear_pending();
}

void expand_receiver_phase()
{
    seq_events.rx_phase_expansion = true;
}

bool take_receiver_phase_expansion()
{
    // Read and cleared in one step, so one request affects exactly one add_event.
    const bool expand = seq_events.rx_phase_expansion;
    seq_events.rx_phase_expansion = false;
    return expand;
}

void rewind_events_to(int cell)
{
    // No range check; the next claim_event_cell returns cell + 2, so the dropped events are
    // overwritten.
    seq_events.cell = cell;
}

uint32_t translate_control_word(uint32_t control)
{
    const int rf1 = seq_config.rf_line[1];
    const uint32_t gate = rf_gate_bit(rf1);
    const uint32_t enable = tx_enable_bit(rf1);
    const int mask = seq_channels.channel_mask;

    if (gate != 0 && (control & gate) != 0) {
        control &= ~gate;
        for (int ch = 1; ch <= 4; ++ch) {
            if ((mask & (1 << (ch - 1))) == 0) continue;
            const int line = seq_config.channel[ch].tx_line;
            if (line >= 1 && line <= 4)
                control |= binfile::control::kRfGateLine1 << (line - 1);
            else if (line >= 5 && line <= 10)
                control |= binfile::control::kType3RfGateLine5 << (line - 5);
        }
    }
    if (enable != 0 && (control & enable) != 0) {
        control &= ~enable;
        for (int ch = 1; ch <= 4; ++ch) {
            if ((mask & (1 << (ch - 1))) == 0) continue;
            const int line = seq_config.channel[ch].tx_line;
            if (line >= 1 && line <= 4) control |= binfile::control::kTxEnableLine1 << (line - 1);
        }
    }
    return control;
}

void check_event_time(double duration_us, uint32_t control)
{
    // Written so that a duration that is not a number counts as too short.
    if (!(duration_us >= 0.2)) {
        seq_error(SEQ_ERR_EVENT_TOO_SHORT);
        return;
    }
    // Error 8 applies only while an RF gate bit is set in the control word as it stands here,
    // which on type 3 is after translation.
    if (duration_us > seq_config.max_pulse_us && (control & binfile::control::kRfGates) != 0) {
        seq_error(SEQ_ERR_PULSE_TOO_LONG);
    }
}

int32_t ticks_rounded(double duration_us)
{
    const double ticks = duration_us * seq_events.clock_mhz;
    // The limits sit half a tick beyond the int32 range, so the rounded value always fits; NaN
    // fails both tests. For example, 1.234 us at 100 ticks per microsecond is 123.4 ticks, rounded
    // to 123.
    if (!(ticks > -2147483648.5 && ticks < 2147483647.5)) {
        seq_error(SEQ_ERR_EVENT_TOO_LONG);
        return 0;
    }
    return static_cast<int32_t>(rounded_half_away(ticks));
}

int claim_event_cell()
{
    // The cell starts at 254, so the first claim returns 256; a claim that would pass
    // kLastEventCell leaves the cell as it was.
    if (seq_events.cell + 2 > binfile::kLastEventCell) {
        seq_error(SEQ_ERR_TOO_MANY_EVENTS);
        return -1;
    }
    seq_events.cell += 2;
    return seq_events.cell;
}

void write_event(int cell, uint32_t control, uint32_t opcode, int32_t ticks, uint32_t argument)
{
    // An out-of-range cell, such as the -1 of a failed claim, writes nothing. Each cell spans two
    // words, so the event words start at word 2 * cell.
    if (cell < binfile::kFirstEventCell || cell > binfile::kLastEventCell) return;
    set_image_word(2 * cell + binfile::kEventControl, control);
    set_image_word(2 * cell + binfile::kEventOpcode, opcode);
    set_image_word(2 * cell + binfile::kEventTicks, static_cast<uint32_t>(ticks));
    set_image_word(2 * cell + binfile::kEventArgument, argument);
}

void put_event(uint32_t control, double duration_us)
{
    if (seq_config.hardware_type == HARDWARE_FOUR_CHANNEL) control = translate_control_word(control);
    check_event_time(duration_us, control);
    const int32_t ticks = ticks_rounded(duration_us);
    const int cell = claim_event_cell();
    if (cell < 0) return;

    uint32_t opcode = static_cast<uint32_t>(seq_events.pending_opcode);
    // No pending opcode gives a plain event; OPCODE_DROP also gives a plain event, with its
    // control word cleared.
    if (seq_events.pending_opcode == 0) {
        opcode = binfile::op::kPlain;
    } else if (seq_events.pending_opcode == OPCODE_DROP) {
        opcode = binfile::op::kPlain;
        control = 0;
    }
    write_event(cell, control, opcode, ticks, seq_events.pending_arg);

    // Tested after the write, so the event is in the image even when error 3 is raised.
    if (seq_events.pending_controls >= 2) seq_error(SEQ_ERR_MORE_THAN_ONE_CONTROL);
    clear_pending();

    // Only the first RF1-gated event sets the reference, and it points to the cell after that
    // event; set_reference_point can set it earlier, which stops this test from matching.
    if (seq_events.reference_cell < 0 && (control & rf_gate_bit(seq_config.rf_line[1])) != 0) {
        seq_events.reference_cell = cell + 2;
        seq_events.reference_value[0] = 0;
        seq_events.reference_value[1] = 0;
    }
}

void set_reference_point(const uint32_t value[2])
{
    // Points to the cell after the last event written, whether or not an RF event came before.
    seq_events.reference_cell = seq_events.cell + 2;
    seq_events.reference_value[0] = value[0];
    seq_events.reference_value[1] = value[1];
}
