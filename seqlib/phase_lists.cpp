// Packing of the phase lists and the controls that use them.
#include "seqlib/phase_lists.h"

#include "seqlib/config.h"
#include "seqlib/error_codes.h"
#include "event_writer.h"
#include "seqlib/events.h"
#include "image.h"

#include <cstring>

// Packs each phase list into two image words and turns phase requests into a pending control on
// the next event through set_control. phase_control sends every mask other than exactly
// PHASE_RECEIVER to the transmitter path. Marking a list used is what makes the scan-loop end
// announce its length.
PhaseList seq_phase_lists[binfile::value::kPhaseLists + 1];

namespace {

bool list_number_ok(int n)
{
    if (n >= 1 && n <= binfile::value::kPhaseLists) return true;
    seq_error(SEQ_ERR_LIST_ERROR);
    return false;
}

}  // namespace

void phase_lists_reset()
{
    // Clears entry 0 as well, leaving every list at length 0 and unused.
    for (PhaseList &list : seq_phase_lists) list = PhaseList{};
}

void set_phase_list(int n, const char *steps)
{
    if (!list_number_ok(n)) return;
    const size_t length = steps ? strlen(steps) : 0;
    // The 32-step limit keeps the shift below 64 bits (step 31 shifts by 62).
    if (length > binfile::value::kMaxPhaseSteps) {
        seq_error(SEQ_ERR_LIST_ERROR);
        return;
    }
    uint64_t word = 0;
    for (size_t i = 0; i < length; ++i) {
        if (steps[i] >= '0' && steps[i] <= '3') {
            // Step i fills bits 2i and 2i+1; "0213" gives 0 | 2<<2 | 1<<4 | 3<<6 = 216.
            word |= static_cast<uint64_t>(steps[i] - '0') << (2 * i);
        }
    }
    seq_phase_lists[n].length = static_cast<int>(length);
    set_image_word(binfile::word::kPhaseListBase + 2 * n, static_cast<uint32_t>(word));
    set_image_word(binfile::word::kPhaseListBase + 2 * n + 1, static_cast<uint32_t>(word >> 32));
}

int phase_control(uint32_t line_mask, int n)
{
    if (!list_number_ok(n)) return 0;
    if (line_mask != PHASE_RECEIVER) return phase_control_tx(line_mask, n);
    seq_phase_lists[n].used = true;
    // Lists start at 1, so list n is table entry n - 1.
    set_control(static_cast<int>(binfile::op::kReceiverPhaseByList[n - 1]), 0);
    if (seq_config.hardware_type == HARDWARE_FOUR_CHANNEL) expand_receiver_phase();
    return 0;
}

int phase_control_tx(uint32_t line_mask, int n)
{
    if (!list_number_ok(n)) return 0;
    seq_phase_lists[n].used = true;
    return set_control(binfile::op::kTransmitterPhaseBase + n, line_mask);
}

int phase_advance(int n)
{
    if (!list_number_ok(n)) return 0;
    // Unlike the phase controls, stepping does not mark the list used.
    return set_control(binfile::op::kStepListBase + n, 0);
}
