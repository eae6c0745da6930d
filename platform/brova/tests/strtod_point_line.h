// The reference the data set's point reader is held against: how the link read a point line
// before it read files whole, with two calls of C's strtod on the line as a C string. Shared by
// the reader's test and its fuzz target.
#ifndef TESSORA_BROVA_TESTS_STRTOD_POINT_LINE_H
#define TESSORA_BROVA_TESTS_STRTOD_POINT_LINE_H

#include <cctype>
#include <cstdlib>
#include <string>

// Reads "real imag" with nothing after it but white space; false when the line is not that.
inline bool strtod_point_line(const std::string &line, double *re, double *im)
{
    const char *text = line.c_str();
    char *end = nullptr;
    *re = strtod(text, &end);
    if (end == text) return false;
    const char *rest = end;
    *im = strtod(rest, &end);
    if (end == rest) return false;
    while (*end != '\0' && isspace(static_cast<unsigned char>(*end))) ++end;
    return *end == '\0';
}

#endif
