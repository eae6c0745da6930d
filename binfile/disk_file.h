/* Reading a compiled program file from disk, whole. */
#ifndef BINFILE_DISK_FILE_H
#define BINFILE_DISK_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace binfile {

// The whole file at path. Throws FormatError with a one-line text when it cannot be opened or
// read, or is a folder.
std::vector<uint8_t> read_program_bytes(const std::string &path);

}  // namespace binfile

#endif
