/* Support shared by the sequence library's fuzz targets: a private installation tree in a
 * temporary folder (TESSORA_ROOT points at it), seeded with the sample installation's files, into
 * which each input is written before the library reads it; and guarded runs of the library, in
 * which an error the library reports (its "Sequence Error" exit) ends the run, not the process. */
#ifndef FUZZ_SEQLIB_INSTALL_TREE_H
#define FUZZ_SEQLIB_INSTALL_TREE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace seqfuzz {

// The installation folder (created on first use, with system/, filters/, shapes/ and work/ and
// the sample files in them); also silences standard output, where the library prints its errors.
const std::string &install_root();

// Path of a file inside the installation, e.g. "system/system.cfg".
std::string install_file(const std::string &relative);

// Replaces a file of the installation with the given bytes.
void write_install_file(const std::string &relative, const uint8_t *data, size_t size);

// Runs body as one run of a sequence program: an error of the library leaves body, and the library
// is reset to its process-start state afterwards. Returns the error code, or 0 when none came.
int guarded_run(void (*body)(void *context), void *context);

// Stops the fuzzer (a finding) when a property that must hold does not.
void require(bool holds);

// Stops the fuzzer when the compiled program at path, which a run wrote without an error, is not
// read by the suite's reader of compiled files (loaded, and its first pass run): what the library
// writes, its reader must take.
void require_readable_program(const std::string &path);

}  // namespace seqfuzz

#endif
