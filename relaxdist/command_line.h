// relaxdist's command line.
#ifndef RELAXDIST_COMMAND_LINE_H
#define RELAXDIST_COMMAND_LINE_H

#include <stdexcept>
#include <string>
#include <vector>

#include "inversion.h"

namespace relaxdist {

extern const char kUsage[];

struct CommandLine {
    std::vector<std::string> files;  // "-" for standard input
    Settings settings;
    std::string out, svg;
    bool json = false;
    bool help = false, version = false;
};

// A command line that cannot be run; the message is one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

CommandLine parse_command_line(const std::vector<std::string> &args);

}  // namespace relaxdist

#endif
