/* Output files of seqdump, kept apart from its input. */
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace seqdump {

namespace {

// Device and inode together identify a file, so hard links and symbolic links to the input compare
// equal.
bool same_inode(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Reads errno when called, so it must run before any later call that may change errno, such as
// close.
std::string failure(const char *what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

bool names_same_file(const std::string &input, const std::string &output)
{
    struct stat in {
    }, out{};
    // If either path cannot be stat'ed, for example an output not yet created, the absolute,
    // weakly canonical paths are compared instead; any error there gives false.
    if (stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0) return same_inode(in, out);
    std::error_code error;
    const auto resolved = [&error](const std::string &path) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    };
    const std::filesystem::path a = resolved(input), b = resolved(output);
    return !error && a == b;
}

std::string write_output_file(const std::string &path, const std::string &text, const std::string &input)
{
    // Opened without truncation, so that the check below comes before any byte changes.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return failure("cannot write the diagram");
    struct stat out {
    }, in{};
    if (fstat(fd, &out) != 0) {
        const std::string reason = failure("cannot write the diagram");
        close(fd);
        return reason;
    }
    // An input that cannot be stat'ed causes no refusal.
    if (stat(input.c_str(), &in) == 0 && same_inode(in, out)) {
        close(fd);
        return kOutputIsInput;
    }
    // Only regular files are truncated, so devices such as /dev/null still accept the text.
    bool ok = !S_ISREG(out.st_mode) || ftruncate(fd, 0) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would loop forever, so it is treated as an I/O error.
        if (n == 0) errno = EIO;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    std::string reason = ok ? "" : failure("cannot write the diagram");
    // A close failure is reported only when the writing itself succeeded.
    if (close(fd) != 0 && reason.empty()) reason = failure("cannot write the diagram");
    return reason;
}

}  // namespace seqdump
