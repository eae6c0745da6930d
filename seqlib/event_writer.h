/* The event writer: the core that every part of the library appends events through. Programs do
 * not call it; they call add_event and the controls of events.h, phase_lists.h and
 * program_structure.h.
 *
 * An event is four 32-bit words {control word, opcode, duration in clock ticks, argument}. Events
 * lie from cell 256 (word 512) upwards, two cells each; an event's address in loop and jump
 * arguments is its cell number. At most 640 events fit (cells 256 to 1534); the 641st is error 23.
 * Durations are given in microseconds and rounded to the nearest tick of the event clock (100
 * ticks per microsecond, 40 on hardware type 2); a duration beyond 2147483647 ticks is error 24.
 *
 * An opcode reaches an event through the pending control: it is set before the event and carried
 * by the next one written; at most one counted control may precede an event (error 3). Checks on
 * every event put through put_event: shorter than 0.2 microseconds is error 2; an RF gate (bits 0
 * to 3) on for longer than maxpulse is error 8. On hardware type 3 the control word is first
 * translated to the enabled channels' transmitter lines. The first event that gates RF1's line
 * sets the reference point: the cell after it.
 */
#ifndef SEQLIB_EVENT_WRITER_H
#define SEQLIB_EVENT_WRITER_H

#include "binfile/layout.h"

#include <cstdint>

constexpr int OPCODE_DROP = -1;  // pending marker of a dropped loop body: a plain event, control 0

struct EventState {
    int cell;            // cell of the last event written; 254 before the first
    int clock_mhz;       // event clock, ticks per microsecond
    int pending_opcode;  // 0: none; OPCODE_DROP: dropped loop body
    uint32_t pending_arg;
    int pending_controls;     // controls set since the last event
    bool rx_phase_expansion;  // type 3: the next add_event carries a receiver phase (four events)
    int reference_cell;       // cell after the first RF1 pulse; negative until set
    uint32_t reference_value[2];
};

extern EventState seq_events;

void events_reset();

// Event clock of the configured hardware: 40 ticks per microsecond on type 2, else 100.
void set_event_clock();

// Starts the event table of a program: the next event lies at cell 256; no pending argument.
void begin_event_table();

// Sets the pending opcode and argument without counting a control (library-emitted events).
void set_pending(int opcode, uint32_t argument);
// Counts one control set for the next event (error 3 at the event when two were set).
void count_control();
// Forgets the pending control without using it (the acquisition event takes none).
void discard_pending();
// Type 3: the next add_event takes its receiver phase in four steps.
void expand_receiver_phase();
// Whether the event about to be added takes its receiver phase in four steps; the request is
// used up.
bool take_receiver_phase_expansion();

// Core of every event the library appends: translation, checks, write, reference point.
void put_event(uint32_t control, double duration_us);

// Error 2 for a duration below 0.2 microseconds; error 8 for an RF gate beyond maxpulse.
void check_event_time(double duration_us, uint32_t control);

// Claims the next cell for an event written directly (acquisition, playback): error 23 when the
// event table is full. Returns the cell, or -1 after an error.
int claim_event_cell();

// Makes `cell` the cell of the last event written, so that the next event takes the cell after
// it (a dropped loop body is overwritten).
void rewind_events_to(int cell);

// Writes the four words of the event at cell.
void write_event(int cell, uint32_t control, uint32_t opcode, int32_t ticks, uint32_t argument);

// Ticks of a duration at the event clock, rounded to the nearest tick; error 24 when the result
// does not fit the signed 32-bit tick field.
int32_t ticks_rounded(double duration_us);

// Translates a control word for four-channel hardware (type 3): the RF1 gate and transmitter
// enable go to every enabled channel's transmitter line.
uint32_t translate_control_word(uint32_t control);

// Sets the reference cell to the cell after the last event written and keeps the 8-byte value.
void set_reference_point(const uint32_t value[2]);

#endif
