/* Shape files: name.txt in the folder "shapes" of the installation folder, one real number a line
 * for a gradient shape (two, amplitude and phase, for a shaped RF pulse). Only a regular file is
 * read, a byte-order mark at its start is skipped, and reading stops after SHAPE_FILE_MAX_BYTES,
 * far beyond 4095 lines of numbers.
 */
#ifndef SEQLIB_SHAPE_FILES_H
#define SEQLIB_SHAPE_FILES_H

#include "fileio/input_file.h"
#include "seqlib/shapes.h"

#include <cstddef>

constexpr int SHAPE_FILE_MAX_LINES = 4095;  // a file of more numbered lines is error 10
constexpr size_t SHAPE_FILE_MAX_BYTES = 16 * 1024 * 1024;

/* Fills out with the built-in shape of that name (any case) or with the shape file name.txt in
 * the folder "shapes": one real number a line, normalised so that the largest magnitude becomes
 * 32767 (value / largest x 32767, truncated toward zero; all 0 when every value is 0).
 * Error 10 when the name would leave the shapes folder (a '/', a '\\', "." or ".."), when the
 * file cannot be opened, or when it holds no number or 4096 numbers or more; error 28 for a line
 * that does not start with a finite number. Blank lines are skipped. */
void load_shape(Shape *out, const char *name);

// Opens shapes/<name>.txt for reading; error 10 (and false) when the name would leave the folder
// or the file cannot be opened.
bool open_shape_file(InputFile *file, const char *name);

// Reads the next non-blank line of a shape file into values[0 .. columns - 1]; returns false at
// the end of the file. Error 28 when the line does not start with `columns` finite numbers.
bool read_shape_line(InputFile *file, double *values, int columns);

#endif
