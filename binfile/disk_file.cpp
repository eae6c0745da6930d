/* Reading a compiled program file from disk, bounded and without blocking. */
#include "disk_file.h"

#include "binfile/errors.h"
#include "binfile/layout.h"
#include "fileio/input_file.h"

#include <cerrno>
#include <cstring>

namespace binfile {

namespace {

std::string too_large(const std::string &size)
{
    return "too large: " + size + " bytes, but a compiled program holds at most " +
           std::to_string(kMaxFileBytes) + " bytes (the image and the table blocks of a full table memory)";
}

}  // namespace

std::vector<uint8_t> read_program_bytes(const std::string &path)
{
    // A compiled program's first bytes are words: a byte-order mark is never skipped.
    const FileText file = read_file(path.c_str(), static_cast<std::size_t>(kMaxFileBytes), ByteOrderMark::Keep);
    if (!file.ok) {
        if (!file.opened) {
            if (file.error == EISDIR) throw FormatError("cannot open: it is a folder");
            if (file.error == EINVAL)
                throw FormatError("cannot open: it is not a regular file (a pipe, a device or a socket)");
            throw FormatError(std::string("cannot open: ") + std::strerror(file.error));
        }
        if (file.limit_reached) {
            // Its size said so at the open, or it grew while it was read.
            throw FormatError(too_large(file.size_at_open > static_cast<std::size_t>(kMaxFileBytes)
                                            ? std::to_string(file.size_at_open)
                                            : "more than " + std::to_string(kMaxFileBytes)));
        }
        throw FormatError("cannot read the file");
    }
    return std::vector<uint8_t>(file.text.begin(), file.text.end());
}

}  // namespace binfile
