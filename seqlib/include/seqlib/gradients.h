/* Gradients and shims: the pieces set up at start-up.
 *
 * Shims: the configured values X, Y, Z are checked against their limits (error 15) and stored in
 * image words 103, 104, 105. The axis map ties each logical gradient axis X, Y, Z (slots 0 to 2)
 * to a physical axis: its amplitude opcode (141, 143, 144) and its column in a gradient table.
 * A GradientSpec ties a shape to an amplitude; one spec per logical axis can be selected for the
 * next gradient pulse. The gradient pulse itself (gradient_pulse.h) writes its rows into the
 * table memory (table_memory.h) and plays them.
 */
#ifndef SEQLIB_GRADIENTS_H
#define SEQLIB_GRADIENTS_H

#include "seqlib/shapes.h"

constexpr int GRADIENT_SPEC_MARKER = 100692;
constexpr int GRADIENT_AXES = 3;

struct GradientSpec {
    int marker;          // GRADIENT_SPEC_MARKER in a filled spec
    int line;            // -1: the axis is driven by the amplitude; 0 or more: gradient line switched
    int amplitude;       // -32768 to 32767 scale of the shape
    const Shape *shape;  // the waveform (owned by the program, process-wide)
};

struct AxisMapping {
    int amplitude_opcode;  // 141, 143, 144 for physical X, Y, Z
    int column;            // 0, 1, 2: column of the physical axis in a gradient table row
};

struct GradientState {
    AxisMapping axis[GRADIENT_AXES];              // logical X, Y, Z
    const GradientSpec *selected[GRADIENT_AXES];  // spec for the next gradient pulse, or nullptr
};

extern GradientState seq_gradients;

void gradients_reset();

// Start-up check of the configured shims: error 15 when a magnitude exceeds its limit; otherwise
// image words 103, 104, 105 = x, y, z.
void set_shims(int x, int y, int z);

// Axis map from three letters x, y, z (any case): letter i names the physical axis of logical
// axis i. Text of another length changes nothing; letters that are not three different axes set
// the map from "XYZ".
void set_gradient_axes(const char *axes);

// Clears the three selections (seq_begin and every gradient pulse).
void clear_gradient_selection();

#endif
