/* Writing seqdump's output files (the timing diagram) without ever touching the program file that
 * is being read: an output that names the input, under any spelling or through a hard link, is
 * refused before anything is opened for writing. */
#ifndef SEQDUMP_OUTPUT_FILE_H
#define SEQDUMP_OUTPUT_FILE_H

#include <string>

namespace seqdump {

// Whether `output` names the file `input`: the same device and inode when both exist, otherwise
// the same path once both are made absolute and resolved.
bool names_same_file(const std::string &input, const std::string &output);

// Creates or replaces the file at `path` with `text`. A regular file that turns out, once opened,
// to be `input` is left as it was. Returns "" on success, else a one-line reason.
std::string write_output_file(const std::string &path, const std::string &text, const std::string &input);

// The reason write_output_file gives when `path` is the input.
inline constexpr const char kOutputIsInput[] =
    "is the compiled program being read; the output would replace it";

}  // namespace seqdump

#endif
