/* The event table: how events are appended to the image.
 *
 * An event is four 32-bit words {control word, opcode, duration in clock ticks, argument} held
 * for its duration by the pulse programmer. Events lie from cell 256 (word 512) upwards, two cells
 * each; an event's address in loop and jump arguments is its cell number. At most 640 events fit
 * (cells 256 to 1534); the 641st is error 23. Durations are given in microseconds and rounded to
 * the nearest tick of the event clock (100 ticks per microsecond, 40 on hardware type 2); a
 * duration beyond 2147483647 ticks is error 24.
 *
 * An opcode reaches an event through the pending control: set_control (or phase_control,
 * phase_advance, loop_end) sets it, and the next add_event carries it. These setters return 0 so
 * that a program can write them as the addend of the control word:
 *     add_event(tx_enable_time, tx_enable_bit(rf1) + phase_control(rf_gate_bit(rf1), 1));
 * At most one control may precede an event (error 3).
 *
 * Checks on every event: shorter than 0.2 microseconds is error 2; an RF gate (bits 0 to 3) on for
 * longer than maxpulse is error 8. On hardware type 3 the control word is first translated to the
 * enabled channels' transmitter lines.
 */
#ifndef SEQLIB_EVENTS_H
#define SEQLIB_EVENTS_H

#include <cstdint>

constexpr int EVENT_FIRST_CELL = 256;
constexpr int EVENT_LAST_CELL = 1534;  // cell of the 640th event
constexpr int MAX_EVENTS = 640;

// Control word bits.
constexpr uint32_t CONTROL_RECEIVER_GATE = 0x10;       // set by the acquisition event
constexpr uint32_t CONTROL_SHAPED_PLAYBACK = 0x10000;  // shaped RF pulse playback
constexpr uint32_t CONTROL_GRADIENT_PLAYBACK = 0x20000;
constexpr uint32_t CONTROL_MIXER_LINE = 0x8;  // line 4 carries the mixer oscillator

// Opcodes the library emits (see program_structure.h for the frame around a sequence).
constexpr int OPCODE_PLAIN = 1;
constexpr int OPCODE_DROP = -1;  // pending marker of a dropped loop body: a plain event, control 0

// Gate bit of RF output line 1 to 4 (bit line - 1); 0 for a line outside 1 to 26.
uint32_t rf_gate_bit(int line);
// Transmitter-enable bit of output line 1 to 4 (bit line + 4); 0 for a line outside 1 to 26.
uint32_t tx_enable_bit(int line);

struct EventState {
    int cell;            // cell of the last event written; 254 before the first
    int clock_mhz;       // event clock, ticks per microsecond
    int pending_opcode;  // 0: none; OPCODE_DROP: dropped loop body
    uint32_t pending_arg;
    int pending_controls;       // controls set since the last event
    bool rx_phase_expansion;    // type 3: the next add_event carries a receiver phase (four events)
    bool shaped_pulse_pending;  // the next add_event is a shaped RF pulse
    int shaped_table_address;   // table memory index of the pending shaped pulse's samples
    int shaped_points;          // samples of the pending shaped pulse
    int reference_cell;         // cell after the first RF1 pulse; negative until set
    uint32_t reference_value[2];
};

extern EventState seq_events;

void events_reset();

// Event clock of the configured hardware: 40 ticks per microsecond on type 2, else 100.
void set_event_clock();

// Appends one event of duration_us microseconds carrying the pending control (on type 3 a pending
// receiver phase becomes four events).
void add_event(double duration_us, uint32_t control);

// Sets the pending opcode and argument for the next event and counts one control; returns 0.
int set_control(int opcode, uint32_t argument);

// Core of every event the library appends: translation, checks, write, reference point.
void put_event(uint32_t control, double duration_us);

// Error 2 for a duration below 0.2 microseconds; error 8 for an RF gate beyond maxpulse.
void check_event_time(double duration_us, uint32_t control);

// Sets the reference cell to the cell after the last event written and keeps the 8-byte value.
void set_reference(const uint32_t value[2]);

// Sets the pending opcode and argument without counting a control (library-emitted events).
void set_pending(int opcode, uint32_t argument);

// Claims the next cell for an event written directly (acquisition, playback): error 23 when the
// event table is full. Returns the cell, or -1 after an error.
int claim_event_cell();

// Writes the four words of the event at cell.
void write_event(int cell, uint32_t control, uint32_t opcode, int32_t ticks, uint32_t argument);

// Ticks of a duration at the event clock, rounded to the nearest tick; error 24 when the result
// does not fit the signed 32-bit tick field.
int32_t ticks_rounded(double duration_us);

// Translates a control word for four-channel hardware (type 3): the RF1 gate and transmitter
// enable go to every enabled channel's transmitter line.
uint32_t translate_control_word(uint32_t control);

#endif
