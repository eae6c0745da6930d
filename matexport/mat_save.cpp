// Saves a MAT-file image: write beside the target, flush, then rename over it.
#include "mat_save.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Opens a new file named after `path` in the same folder (".name.partial-PID[-K]"), so that the
// rename that follows stays within one file system.
int open_partial(const std::string &path, std::string *partial)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *partial = folder + "." + name + ".partial-" + std::to_string(getpid());
        if (attempt > 0) *partial += "-" + std::to_string(attempt);
        int fd = open(partial->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool write_all(int fd, const uint8_t *data, size_t count)
{
    while (count > 0) {
        ssize_t written = write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

int mat_save(const MatImage &image, const char *path)
{
    std::string partial;
    const int fd = open_partial(path, &partial);
    if (fd < 0) return errno;

    // A write beyond the file-size limit must fail with EFBIG rather than end the program.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);

    int error = 0;
    if (!write_all(fd, image.bytes.data(), image.position) || fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(partial.c_str(), path) != 0) error = errno;
    if (error != 0) unlink(partial.c_str());

    sigaction(SIGXFSZ, &previous, nullptr);
    return error;
}
