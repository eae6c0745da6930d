/* Phase lists: up to six cycles of phase steps that the pulse programmer walks through.
 *
 * A list is a digit string such as "0213" (each digit a phase value 0 to 3, at most 32 steps),
 * packed two bits a step into a 64-bit word in image words 478 + 2n (low) and 479 + 2n (high).
 * phase_control attaches "take the phase from list n" to the next event (transmitter lines in
 * the mask, or the receiver with PHASE_RECEIVER); phase_advance attaches "step list n". Used lists
 * get their length announced at the first scan-loop end. A list number outside 1 to 6 or a list
 * longer than 32 steps is error 13.
 */
#ifndef SEQLIB_PHASE_LISTS_H
#define SEQLIB_PHASE_LISTS_H

#include "binfile/layout.h"

#include <cstdint>

// The number of lists and their longest length are the file's: binfile::value::kPhaseLists and
// kMaxPhaseSteps.
constexpr uint32_t PHASE_RECEIVER = 0x10000;  // phase_control mask that means the receiver

struct PhaseList {
    int length;  // number of steps
    bool used;   // a phase control has taken phases from it
};

extern PhaseList seq_phase_lists[binfile::value::kPhaseLists + 1];  // lists 1 to 6; entry 0 unused

void phase_lists_reset();

// Defines list n (1 to 6) from a string of digits 0 to 3; any other character is a zero step.
void set_phase_list(int n, const char *steps);

// Pending control: phase of the next event from list n, for the transmitter lines in line_mask
// (opcode 57 + n, argument the mask) or, with PHASE_RECEIVER, for the receiver (opcode 12, 13,
// 14, 15, 17, 18 for lists 1 to 6). Marks the list used and returns 0.
int phase_control(uint32_t line_mask, int n);

// As phase_control, always for transmitter lines (the mask is never taken as the receiver).
int phase_control_tx(uint32_t line_mask, int n);

// Pending control: list n steps to its next entry at the next event (opcode 107 + n); returns 0.
int phase_advance(int n);

#endif
