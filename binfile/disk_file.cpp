/* Reading a compiled program file from disk, bounded and without blocking. */
#include "binfile/disk_file.h"

#include "binfile/errors.h"
#include "binfile/layout.h"
#include "regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace binfile {

namespace {

class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile()
    {
        if (fd_ >= 0) close(fd_);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

std::string too_large(const std::string &size)
{
    return "too large: " + size + " bytes, but a compiled program holds at most " +
           std::to_string(kMaxFileBytes) + " bytes (the image and the table blocks of a full table memory)";
}

}  // namespace

std::vector<uint8_t> read_program_bytes(const std::string &path)
{
    struct stat info {};
    const OpenFile file(open_regular_file(path.c_str(), &info));
    if (file.fd() < 0) {
        if (errno == EISDIR) throw FormatError("cannot open: it is a folder");
        if (errno == EINVAL)
            throw FormatError("cannot open: it is not a regular file (a pipe, a device or a socket)");
        throw FormatError(std::string("cannot open: ") + std::strerror(errno));
    }
    if (info.st_size > kMaxFileBytes) throw FormatError(too_large(std::to_string(info.st_size)));

    // Read one byte more than the largest program, so that a file that grew meanwhile is caught.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > static_cast<std::size_t>(kMaxFileBytes))
                throw FormatError(too_large("more than " + std::to_string(kMaxFileBytes)));
            bytes.resize(std::min(bytes.size() * 2, static_cast<std::size_t>(kMaxFileBytes) + 1));
        }
        const ssize_t n = read(file.fd(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FormatError("cannot read the file");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace binfile
