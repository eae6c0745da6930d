/* The shaped RF pulse: amplitude and phase samples played from the table memory on RF line 1.
 * No sequence program uses it yet.
 *
 * load_rf_shape reads shapes/<name>.txt, two reals a line (amplitude, phase in radians), and
 * appends one word per sample to the table memory: the phase as a fraction of a turn x 16383 in
 * the high 16 bits, the amplitude x 65535 / (largest amplitude magnitude) in the low 16 bits.
 * set_shaped_pulse then makes the next add_event(t, control) a shaped pulse lasting t:
 *     10 us           control, opcode 137 (table address)
 *     g us            control, opcode 138 (points p)
 *     playback        RF1 gate | 0x10000 | control, n ticks per point, p points
 *     g + 10 us       control
 * with t' = t - 40, n = t' x clock / p truncated and g = (t' - n x p / clock) / 2 + 10.
 *
 * Errors: 10 (shape file missing, empty, 4096 lines or more, or a name that would leave the
 * shapes folder), 28 (a line without two numbers), 30 (samples beyond the table memory, or a
 * table address below 0), 29 (a pulse of no points), 12 (n < 400 ticks), 3 (a control set before
 * the shaped pulse's event: the pulse carries opcode 137 as its control).
 */
#ifndef SEQLIB_SHAPED_PULSE_H
#define SEQLIB_SHAPED_PULSE_H

#include <cstdint>

struct RfShape {
    int table_address;  // index of the first sample word in the table memory
    int points;         // samples
};

void load_rf_shape(RfShape *out, const char *name);

// Pending control: the next add_event is a shaped pulse of these samples; returns 0.
int set_shaped_pulse(int table_address, int points);

// The library's own: whether the next add_event is a shaped pulse, its events (called by
// add_event), and forgetting it (after the event, and at seq_begin).
bool shaped_pulse_pending();
void put_shaped_pulse(double duration_us, uint32_t control);
void clear_shaped_pulse();

#endif
