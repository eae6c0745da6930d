/* Writing seqsim's files (the data set, the echo list, the picture) so that no reader ever sees a
 * cut one: each is written beside its final name, flushed to disk and renamed into place
 * (fileio/replace_file.h, which also writes into a device such as /dev/null and refuses a folder
 * or a FIFO). A failure leaves an older file of the same name as it was.
 */
#ifndef SEQSIM_OUTPUT_FILE_H
#define SEQSIM_OUTPUT_FILE_H

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace seqsim {

// "cannot write PATH: reason".
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OutputFile {
    std::string path;
    std::string content;
    // Where set, writes the content in its stead, piece by piece (a text of megabytes need not be
    // held whole: memory that fresh costs more than the writing); false on a failed write, with
    // errno set.
    std::function<bool(std::FILE *)> write_content = {};
};

// Writes every file beside its final name first, and renames them into place, in order, only
// when all of them were written whole. When locked_folder is given, the renames happen under an
// exclusive lock on that folder (fileio/folder_lock.h), so that a reader who takes the lock shared
// opens the files all of one run. Throws OutputError.
void write_files(const std::vector<OutputFile> &files, const std::string &locked_folder = "");

// An output the command line asks for: its option ("--echoes") and its path.
struct NamedOutput {
    std::string option;
    std::string path;
};

// Why the outputs cannot be written as named, in one line, or "" when they can: one of them is
// an input, two of them are the same file (by device and inode, or by their resolved paths; one
// character device such as /dev/null may take several), or one is a file of the data set, in
// its folder data_folder without regard to letter case (not looked at when data_folder is "").
std::string output_names_problem(const std::vector<NamedOutput> &outputs,
                                 const std::vector<std::string> &inputs, const std::string &data_folder,
                                 const std::vector<std::string> &data_set_names);

}  // namespace seqsim

#endif
