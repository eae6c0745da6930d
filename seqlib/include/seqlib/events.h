/* Appending the events of a sequence: delays and pulses, each with the control word the output
 * lines hold for its duration (control_bits.h).
 *
 * An opcode reaches an event through the pending control: set_control (or phase_control,
 * phase_advance, loop_end) sets it, and the next add_event carries it. These setters return 0 so
 * that a program can write them as the addend of the control word:
 *     add_event(tx_enable_time, tx_enable_bit(rf1) + phase_control(rf_gate_bit(rf1), 1));
 * At most one control may precede an event (error 3). Every event is checked: shorter than 0.2
 * microseconds is error 2, an RF gate on for longer than maxpulse is error 8; a duration is rounded
 * to the nearest tick of the event clock. On hardware type 3 a pending receiver phase makes
 * add_event four events, and a pending shaped pulse (shaped_pulse.h) makes it the pulse's events.
 */
#ifndef SEQLIB_EVENTS_H
#define SEQLIB_EVENTS_H

#include <cstdint>

// Appends one event of duration_us microseconds carrying the pending control.
void add_event(double duration_us, uint32_t control);

// Sets the pending opcode and argument for the next event and counts one control; returns 0.
int set_control(int opcode, uint32_t argument);

// Sets the reference cell to the cell after the last event written and keeps the 8-byte value
// (the first RF1 pulse sets it otherwise).
void set_reference(const uint32_t value[2]);

#endif
