// Writing relaxdist's files (--out, --svg) so that no reader ever sees a cut one: each is written
// beside its final name, flushed and renamed into place (fileio/replace_file.h). None may be a data
// file of the run or the other output.
#ifndef RELAXDIST_OUTPUT_FILES_H
#define RELAXDIST_OUTPUT_FILES_H

#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"

namespace relaxdist {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OutputFile {
    std::string path;
    std::string content;
};

// Why the outputs the command line names cannot be written, or "".
std::string outputs_problem(const CommandLine &cl);

// Writes each file whole or not at all; OutputError "cannot write PATH: reason".
void write_outputs(const std::vector<OutputFile> &files);

}  // namespace relaxdist

#endif
