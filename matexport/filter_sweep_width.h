// The sweep width (Hz) as the receiver's digital-filter file gives it on its "SW" line.
#ifndef TESSORA_FILTER_SWEEP_WIDTH_H
#define TESSORA_FILTER_SWEEP_WIDTH_H

#include <cstdio>

// The decimal number at the start of `text` (after any white space): optional sign, digits with an
// optional decimal point, an optional exponent. Text that does not start with a number gives 0.
double leading_decimal(const char *text);

// Reads a filter file to its end and returns the value of its last "SW" line (key compared without
// regard to case), or 0 when it has none. Lines are read 127 characters at a time, so a longer line
// is taken in pieces; a line's key ends at its first space, and lines without a space are skipped.
double sweep_width_from_filter(FILE *file);

#endif
