/* Writing seqdump's output file (the timing diagram) through the suite's replacement writer
 * (fileio/replace_file.h), never in place of the program file that is being read: an output that
 * names the input, under any spelling or through a link, is refused before anything is written,
 * and once more just before the new file takes its name. */
#ifndef SEQDUMP_OUTPUT_FILE_H
#define SEQDUMP_OUTPUT_FILE_H

#include <string>

namespace seqdump {

// Creates or replaces the file at `path` with `text` (writes it into a character device such as
// /dev/null); a folder, a FIFO or another file that is no regular file is refused, and so is the
// file `input`. Returns "" on success, else a one-line reason.
std::string write_diagram_file(const std::string &path, const std::string &text, const std::string &input);

// The reason write_diagram_file gives when `path` is the input.
inline constexpr const char kOutputIsInput[] =
    "is the compiled program being read; the output would replace it";

}  // namespace seqdump

#endif
