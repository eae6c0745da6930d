// Opening a regular file for reading, and nothing else.
#include "fileio/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 0 for a regular file, else the errno that says what it is.
int kind_error(const struct stat &status)
{
    if (S_ISREG(status.st_mode)) return 0;
    return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

int open_regular_file(const char *path, struct stat *info)
{
    struct stat status;
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    if (stat(path, &status) != 0) return -1;
    if (const int error = kind_error(status); error != 0) {
        errno = error;
        return -1;
    }
    int fd;
    do {
        fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    int error = fstat(fd, &status) != 0 ? errno : kind_error(status);
    if (error != 0) {
        close(fd);
        errno = error;
        return -1;
    }
    if (info != nullptr) *info = status;
    return fd;
}
