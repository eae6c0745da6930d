/* The two ways reading or running a compiled program can fail, each with a one-line text that
 * names the fault.
 *
 * FormatError: the file is not a sound compiled program (cut, spoiled words, a loop that leaves
 * the table, a playback outside the table memory), or it cannot be read at all.
 * RunLimitError: the file is sound, but running it goes beyond what the scan machine executes
 * (more events than its limit, which is also where a run that never reaches the scan-loop end
 * stops). Both derive from Error, for callers that treat them alike.
 */
#ifndef BINFILE_ERRORS_H
#define BINFILE_ERRORS_H

#include <stdexcept>

namespace binfile {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FormatError : public Error {
public:
    using Error::Error;
};

class RunLimitError : public Error {
public:
    using Error::Error;
};

}  // namespace binfile

#endif
