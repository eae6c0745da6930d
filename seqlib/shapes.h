/* Shapes: waveforms of up to 4096 samples normalised to -32767 to 32767, for gradient pulses
 * (and shaped RF pulses). Four are built in at start-up: "square_up" (one sample 32767),
 * "square_down" (one sample 0), "ramp_up" (32 samples from 0 to 32767) and "ramp_down" (the same
 * reversed); others are read from name.txt in the folder "shapes" of the installation folder.
 */
#ifndef SEQLIB_SHAPES_H
#define SEQLIB_SHAPES_H

#include "input_file.h"

#include <cstdint>
#include <cstdio>

constexpr int SHAPE_MAX_SAMPLES = 4096;
constexpr int32_t SHAPE_FULL_SCALE = 32767;

struct Shape {
    int32_t samples[SHAPE_MAX_SAMPLES];
    int count;  // samples held
};

void shapes_reset();

// Builds the four built-in shapes.
void init_default_shapes();

// The built-in shape of that name (any case), or nullptr.
const Shape *builtin_shape(const char *name);

/* Fills out with the built-in shape of that name (any case) or with the shape file name.txt in
 * the folder "shapes": one real number a line, normalised so that the largest magnitude becomes
 * 32767 (value / largest x 32767, truncated toward zero; all 0 when every value is 0).
 * Error 10 when the name would leave the shapes folder (a '/', a '\\', "." or ".."), when the
 * file cannot be opened, or when it holds no number or 4096 numbers or more; error 28 for a line
 * that does not start with a finite number. Blank lines are skipped. */
void load_shape(Shape *out, const char *name);

// Shape files, shared with the shaped RF pulse (shaped_pulse.h).
constexpr int SHAPE_FILE_MAX_LINES = 4095;  // a file of more numbered lines is error 10
constexpr size_t SHAPE_FILE_MAX_BYTES = 16 * 1024 * 1024;

// Opens shapes/<name>.txt for reading; error 10 (and false) when the name would leave the folder
// or the file cannot be opened (only a regular file opens). A byte-order mark is skipped, and
// reading stops after SHAPE_FILE_MAX_BYTES, far beyond 4095 lines of numbers.
bool open_shape_file(InputFile *file, const char *name);

// Reads the next non-blank line of a shape file into values[0 .. columns - 1]; returns false at
// the end of the file. Error 28 when the line does not start with `columns` finite numbers.
bool read_shape_line(InputFile *file, double *values, int columns);

#endif
