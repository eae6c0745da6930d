// The command line of the fitting tool: "curvan filename [options]", options being "/" and a
// letter (matched without regard to case), a value following as the next argument.
//
// Arguments are numbered from 1, as the messages report their positions; args[0] is the first
// argument after the program name.
#ifndef TESSORA_CURVAN_OPTIONS_H
#define TESSORA_CURVAN_OPTIONS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace curvan {

// Checks every argument against a short-option string such as "he:dai:t:" (a letter
// followed by ':' takes a value). Returns the message of the first fault, or "" when all is well.
std::string CheckOptions(const std::vector<std::string> &args, const std::string &shortOptions);

// True when some argument is "/" followed by exactly the letter (either case). The arguments are
// searched from the last to the first, so a repeated option counts from its last occurrence.
bool HasOption(const std::vector<std::string> &args, char letter);

// The argument after the last occurrence of the option; "" when it begins with "-" or is missing.
std::string GetOptionValue(const std::vector<std::string> &args, char letter);

// A whole number: optional sign and decimal digits, within 32 bits. Otherwise a RunError
// "\"%s\" is an invalid integer".
std::int32_t StrToInt(const std::string &text);

// A decimal real (see ReadDecimalReal) within the range of a double, the whole text. Otherwise a
// RunError "\"%s\" is an invalid float".
double StrToFloat(const std::string &text);

// Reads the decimal real that begins at first, the form of a number in the data file and of a "/t"
// value: optional sign, digits with an optional decimal point and fraction digits (at least one
// digit in all), optional exponent of "e" or "E", optional sign and digits. The point is always
// the decimal separator. The value is correctly rounded; a number too small for a double reads
// as zero (or the nearest subnormal). Returns the end of the number, or null when no number of
// that form begins at first or it is too large for a double.
const char *ReadDecimalReal(const char *first, const char *last, double &value);

// Converts a text that is one decimal real and nothing else; false otherwise.
bool ParseDecimalReal(std::string_view text, double &value);

}  // namespace curvan

#endif
