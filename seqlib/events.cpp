// Appending a sequence's events: add_event and the controls it carries.
#include "seqlib/events.h"

#include "seqlib/config.h"
#include "event_writer.h"
#include "seqlib/shaped_pulse.h"

namespace {

// The type 3 expansion offset d of a receiver-phase opcode: its list - 1; -1 for other opcodes.
int receiver_phase_offset(int opcode)
{
    for (int d = 0; d < binfile::value::kPhaseLists; ++d) {
        if (static_cast<int>(binfile::op::kReceiverPhaseByList[d]) == opcode) return d;
    }
    return -1;
}

}  // namespace

int set_control(int opcode, uint32_t argument)
{
    set_pending(opcode, argument);
    count_control();
    return 0;
}

void add_event(double duration_us, uint32_t control)
{
    const int d = receiver_phase_offset(seq_events.pending_opcode);
    if (take_receiver_phase_expansion() && d >= 0) {
        // Type 3 takes the receiver phase in four steps; together they last duration_us.
        put_event(control, 0.5);
        set_pending(binfile::op::kReceiverPhaseStage1 + d, 0);
        put_event(control, 0.5);
        set_pending(binfile::op::kReceiverPhaseStage2 + d, 0);
        put_event(control, 0.5);
        set_pending(binfile::op::kReceiverPhaseStage3 + d, 0);
        put_event(control, duration_us - 1.5);
    } else if (shaped_pulse_pending()) {
        put_shaped_pulse(duration_us, control);
    } else {
        put_event(control, duration_us);
    }
    clear_shaped_pulse();
}

void set_reference(const uint32_t value[2])
{
    set_reference_point(value);
}
