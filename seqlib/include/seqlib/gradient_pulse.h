/* Gradient pulses: a shape played on up to three logical axes from the table memory.
 *
 * A program loads its shapes (load_shape, shape_files.h) after par_list_exit, fills one GradientSpec
 * per amplitude it needs with make_gradient, and for each gradient pulse selects a spec per axis
 * with gradient_x (and gradient_y, gradient_z when used), then calls gradient_pulse with the
 * pulse's duration in microseconds:
 *     gradient_x(&g1_up);
 *     gradient_pulse(grt_us);
 *
 * gradient_pulse writes the rows of the selected shapes into the table memory (R rows of three
 * words, one column per physical axis; a shorter shape holds its last sample) and appends:
 *   - per selected axis X, Y, Z: 0.5 us carrying its amplitude (opcode 141, 143, 144 of the
 *     mapped physical axis) or, for a spec with a gradient line, the line select (180 to 182,
 *     argument 1 << line); s = 0.5 us times their number;
 *   - 5.5 us with opcode 139 (table address), then 4 + r us with opcode 140 (rows R);
 *   - the playback event: control 0x20000, n ticks per row, R rows,
 * where n = (t - s - 9.5) x clock / R truncated and r the remainder in microseconds, so the whole
 * pulse lasts exactly t. The selections are cleared afterwards.
 *
 * Errors: 12 when n < 400 ticks; 29 when no axis is selected or a selected spec has no shape
 * sample; 30 when the rows do not fit into the table memory; 24 when n does not fit the tick
 * field; 3 when a program control is pending before the pulse (the amplitude events carry
 * controls of their own).
 */
#ifndef SEQLIB_GRADIENT_PULSE_H
#define SEQLIB_GRADIENT_PULSE_H

#include "seqlib/gradients.h"

constexpr int GRADIENT_MIN_ROW_TICKS = 400;

// spec = {100692, -1, amplitude, shape}: the axis is driven by the amplitude.
void make_gradient(GradientSpec *spec, const Shape *shape, int amplitude);
// Variants that switch gradient line `line` (0 to 31) instead; no sequence program uses them.
void make_gradient_line(GradientSpec *spec, const Shape *shape, int line);
void make_gradient_line_amplitude(GradientSpec *spec, const Shape *shape, int line, int amplitude);

// Selects the GradientSpec for the next gradient pulse on logical axis X, Y or Z; return 0. The GradientSpec (and
// its shape) must live until that pulse.
int gradient_x(const GradientSpec *spec);
int gradient_y(const GradientSpec *spec);
int gradient_z(const GradientSpec *spec);

// Appends the gradient pulse of duration_us microseconds for the selected axes; returns 0.
int gradient_pulse(double duration_us);

// The gradient pulse of every diffusion program: the GradientSpec alone on logical axis X, played for
// duration_us microseconds (gradient_x, then gradient_pulse).
int gradient_pulse_x(const GradientSpec *spec, double duration_us);

#endif
