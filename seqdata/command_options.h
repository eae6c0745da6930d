/* The command-line options that seqdata and seqseries share: which points are read, the phase and
 * the part, each parsed from its words into ExtractOptions with one sentence when refused.
 */
#ifndef SEQDATA_COMMAND_OPTIONS_H
#define SEQDATA_COMMAND_OPTIONS_H

#include "extraction.h"

#include <string>
#include <vector>

namespace seqdata {

// Takes the option at args[i] when it is one of --points, --phase, --part (moving i past its
// words) and returns true; false for any other word. Throws std::invalid_argument with a
// sentence for a bad value.
bool take_extract_option(const std::vector<std::string> &args, std::size_t &i, ExtractOptions &options);

// A whole decimal number that reads completely (no unit, no trailing text), or invalid_argument
// naming what.
double parse_number(const std::string &text, const std::string &what);

// The X-Y lines that curvan reads: "X Y\n", each number in its shortest form that reads back.
std::string xy_text(const std::vector<double> &x, const std::vector<double> &y);

std::string number_text(double v);

}  // namespace seqdata

#endif
