/* Running another program of the suite as a process and waiting for it: its standard output and
 * standard error are taken together as one text (so that a failure can be told with the
 * program's own words), and its exit status or the signal that ended it.
 */
#ifndef SEQDATA_CHILD_PROCESS_H
#define SEQDATA_CHILD_PROCESS_H

#include <string>
#include <vector>

namespace seqdata {

struct ProcessResult {
    bool started = false;
    int status = -1;  // the exit status; -1 when it did not exit by itself
    int signal = 0;   // the signal that ended it, 0 when none
    std::string output;
    std::string why;  // why it could not be started

    bool ok() const { return started && status == 0; }
    // "exited with status 3", "was ended by signal 9 (Killed)" or "could not be started (...)".
    std::string describe() const;
    // What the program said: its lines that hold something, at most three, joined by " / ".
    std::string said() const;
};

// Runs argv[0] (a path) with the arguments argv[1...], in the working folder `folder` ("" for
// ours), standard input closed.
ProcessResult run_process(const std::vector<std::string> &argv, const std::string &folder = "");

// The folder this program lies in (its siblings of the suite lie beside it).
std::string own_folder();

}  // namespace seqdata

#endif
