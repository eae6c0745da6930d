/* The text of the data set that the data-link stand-in serves, held whole in memory: the points
 * (current.dat) and the host's parameters (current.par). The format is described in
 * matexport/README.md.
 *
 * Lines end at '\n'. White space is the space, tab, vertical tab, form feed and carriage return
 * (a line written on the instrument PC ends in "\r\n"). A line holding only white space, or whose
 * first other character is '#', is skipped in both files.
 */
#ifndef TESSORA_BROVA_DATA_SET_TEXT_H
#define TESSORA_BROVA_DATA_SET_TEXT_H

#include <cstddef>
#include <cstdint>

// Reads one point line [begin, end), without its newline: optional white space, the real part,
// white space, the imaginary part, optional white space. Each number is a decimal number as C's
// strtod reads it in the C locale (a leading sign, digits with an optional point and exponent),
// or "inf", "infinity", "nan", "nan(...)" in any letter case with an optional sign, which is how
// printf's "%.17g" and Python's repr write those values. A value beyond the range of a double
// reads as strtod gives it (an infinity, a zero of that sign). Not read: hexadecimal numbers, two
// numbers without white space between them, a zero byte. False when the line is not such a pair.
bool parse_point_line(const char *begin, const char *end, double *re, double *im);

struct PointsResult {
    int32_t count;           // points stored; -1 when the text is refused
    bool too_many;           // refused because there are more than `capacity` points
    size_t lines;            // lines read, up to and including a refused one
    size_t line_number;      // the refused line, counting from 1; 0 when none
    const char *line_begin;  // that line, without its newline
    const char *line_end;
};

// Reads every point line of text[0, size) into real[] and imag[], which have room for capacity
// points (capacity >= 0). Refuses the text at its first line that is neither skipped nor a point,
// or at the point after the first `capacity` ones; the entries stored before that are left as
// they are. A text may be read in pieces that each end after a newline (the last one anywhere).
PointsResult parse_points(const char *text, size_t size, int32_t capacity, double *real, double *imag);

// Looks up parameter `name` in text[0, size): lines of a name, white space and a value (the next
// word; anything after it is ignored). Names match without regard to letter case; a name without
// a value is no parameter; of several lines with the name the last one counts. On success writes
// the value, cut to room - 1 bytes, and a NUL into value[room] (room >= 1) and returns true;
// otherwise leaves value untouched.
bool find_parameter(const char *text, size_t size, const char *name, char *value, size_t room);

// Writes [begin, end) into out[size] as a quoted text for a one-line message: white space at its
// end left out, at most the first 60 bytes ("..." marks a cut), '"' and '\' escaped with a
// backslash and every byte outside printable ASCII as \xNN, so that the message stays one line of
// plain text whatever the damaged file holds.
void quote_line(const char *begin, const char *end, char *out, size_t size);

#endif
