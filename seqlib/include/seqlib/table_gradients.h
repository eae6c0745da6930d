/* Gradient value tables: a list of square gradient specs of given amplitudes, and a symmetric
 * ramp of amplitudes for stepping a gradient through a series of values. No sequence program
 * uses them yet.
 */
#ifndef SEQLIB_TABLE_GRADIENTS_H
#define SEQLIB_TABLE_GRADIENTS_H

#include "seqlib/gradients.h"

constexpr int TABLE_GRADIENTS = 100;

struct TableGradientList {
    int count;  // first, so that a reset writes only the page it lies in
    GradientSpec specs[TABLE_GRADIENTS];  // those past count are never read
};

extern TableGradientList seq_table_gradients;

void table_gradients_reset();

// Appends {100692, -1, value, "square_up"} to the list and returns its index; the 101st is
// error 16.
int add_table_gradient(int value);

// values[i] = first + i x step for i = 0 to n - 1, with first = -(n / 2, truncated) x step;
// error 18 when first lies outside -32768 to 32767.
void gradient_table(int *values, int n, int step);

#endif
