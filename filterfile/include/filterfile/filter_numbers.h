/* How a filter file's values become numbers. A value is the text after the key's space, as it
 * stands: white space, a carriage return (files written on the instrument PC end their lines with
 * one) and whatever follows the number included.
 *
 * Two rules read a real, and they are kept apart on purpose. The sequence programs have always
 * read "SW", "GroupDelay" and "Overhead" as the C library's strtod reads text (filter_real), and
 * compiled programs depend on it: a file that says "SW 0x186A0" or "Overhead inf" compiles the
 * way it always has. matexport's spectral width goes into the MAT-file's "sw" field, and its rule
 * (leading_decimal) admits only decimal text, so that no "inf", "nan" or hexadecimal reading
 * reaches a data file. On every plain decimal value (all shipped filters) the two give the same
 * number; they part only where the value, after its leading white space, is hexadecimal, "inf"
 * or "nan", or where a carriage return comes before the number (the real rule ends the value
 * there, the decimal rule skips it as white space). filterfile/tests shows both.
 */
#ifndef TESSORA_FILTER_NUMBERS_H
#define TESSORA_FILTER_NUMBERS_H

#include <cstdint>

// The integer rule ("CIC", "FilterControl", "DropPoints"): the value up to a carriage return, read
// as strtol reads base-10 text (white space skipped, optional sign, digits), held to the 32-bit
// range; 0 when it does not start with a number.
int32_t filter_integer(const char *value);

// The real rule of the sequence programs ("SW", "GroupDelay", "Overhead"): the value up to a
// carriage return, read as strtod reads it (decimal, hexadecimal, "inf", "nan"); 0 when it does not
// start with a number.
double filter_real(const char *value);

// The decimal rule of matexport ("SW", and the host's "sf" parameter text): the decimal number at
// the start of text after any white space (optional sign, digits with an optional decimal point,
// an optional exponent); 0 when the text does not start with one.
double leading_decimal(const char *text);

#endif
