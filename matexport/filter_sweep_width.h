// The sweep width (Hz) as the receiver's digital-filter file gives it on its "SW" line.
#ifndef TESSORA_FILTER_SWEEP_WIDTH_H
#define TESSORA_FILTER_SWEEP_WIDTH_H

#include "filter_file.h"

// The decimal number at the start of `text` (after any white space): optional sign, digits with an
// optional decimal point, an optional exponent. Text that does not start with a number gives 0.
double leading_decimal(const char *text);

// Reads a filter file to its end and returns the value of its last "SW" line (key compared without
// regard to case; the leading decimal number of the value), or 0 when it has none.
double sweep_width_from_filter(FilterFile *file);

#endif
