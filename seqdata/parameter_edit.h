/* A parameter file with some parameters set to a new value: the line of each name (matched
 * without regard to case, as the sequence programs match them) gets the value, every other line
 * is kept as it is, and a name the file lacks is added at its end.
 */
#ifndef SEQDATA_PARAMETER_EDIT_H
#define SEQDATA_PARAMETER_EDIT_H

#include <string>
#include <vector>

namespace seqdata {

std::string with_parameters(const std::string &text, const std::vector<std::string> &names, const std::string &value);

}  // namespace seqdata

#endif
