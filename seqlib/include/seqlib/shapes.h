/* Shapes: waveforms of up to 4096 samples normalised to -32767 to 32767, for gradient pulses
 * (and shaped RF pulses). Four are built in at start-up: "square_up" (one sample 32767),
 * "square_down" (one sample 0), "ramp_up" (32 samples from 0 to 32767) and "ramp_down" (the same
 * reversed); others are read from name.txt in the folder "shapes" of the installation folder
 * (shape_files.h).
 */
#ifndef SEQLIB_SHAPES_H
#define SEQLIB_SHAPES_H

#include "binfile/layout.h"

#include <cstdint>

// A shape plays as one gradient-table row a sample, and its samples are the table's words.
constexpr int SHAPE_MAX_SAMPLES = binfile::value::kMaxGradientRows;
constexpr int32_t SHAPE_FULL_SCALE = binfile::value::kFullScale;

struct Shape {
    int32_t samples[SHAPE_MAX_SAMPLES];
    int count;  // samples held
};

void shapes_reset();

// Gives the four built-in shapes their samples (built when builtin_shape first asks for one).
void init_default_shapes();

// The built-in shape of that name (any case), or nullptr.
const Shape *builtin_shape(const char *name);

#endif
