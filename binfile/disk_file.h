/* Reading a compiled program file from disk: only a regular file, and only as large as a sound
 * program can be (the image and the table blocks of a full table memory, 2121728 bytes), so that
 * a pipe, a device or a huge file is refused at once instead of read for ever or into memory. */
#ifndef BINFILE_DISK_FILE_H
#define BINFILE_DISK_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace binfile {

// The whole file at path. Throws FormatError with a one-line text when it cannot be opened, is a
// folder, is no regular file, or is larger than kMaxFileBytes; never blocks on a pipe.
std::vector<uint8_t> read_program_bytes(const std::string &path);

}  // namespace binfile

#endif
