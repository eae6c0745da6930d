/* An advisory lock (flock) on a folder, held for the life of the object: shared among readers,
 * exclusive for one writer. It orders the processes that take it - the simulator replacing the
 * data set's two files and the data link opening them - and keeps nobody else out.
 *
 * The folder itself is locked, not a lock file in it: taking the lock needs no right to write
 * there, leaves nothing behind and cannot be undone by removing a file. The lock ends with the
 * process at the latest, so a killed process never leaves it taken.
 *
 * The wait is bounded: when another process holds the lock longer than that (one stopped in a
 * debugger), taking it fails with EWOULDBLOCK instead of hanging. Where the file system keeps no
 * such locks (some network file systems), the object holds none and does not count that as a
 * failure: the processes are then ordered no better than without it.
 */
#ifndef TESSORA_FILEIO_FOLDER_LOCK_H
#define TESSORA_FILEIO_FOLDER_LOCK_H

constexpr int FOLDER_LOCK_WAIT_MS = 10000;  // far longer than any holder of the suite keeps it

class FolderLock {
public:
    enum class Kind { Shared, Exclusive };

    FolderLock(const char *folder, Kind kind, int wait_ms = FOLDER_LOCK_WAIT_MS);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool held() const { return fd_ >= 0; }
    // The errno of a failure to take the lock (the folder cannot be opened, EWOULDBLOCK when the
    // wait ran out); 0 when it is held or the file system keeps no locks.
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

#endif
