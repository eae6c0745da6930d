// Taking a shared or exclusive lock on a folder, waiting for it a bounded time.
#include "fileio/folder_lock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

FolderLock::FolderLock(const char *folder, Kind kind, int wait_ms)
{
    int fd;
    do {
        fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    const int operation = (kind == Kind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        if (flock(fd, operation) == 0) {
            fd_ = fd;
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) break;  // no locks on this file system
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = EWOULDBLOCK;
            break;
        }
        // The holders of the suite keep it for a few renames or opens: milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(fd);
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0) close(fd_);  // closing the folder ends the lock
}
