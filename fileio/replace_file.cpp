// Writing an output file beside its final name and renaming it into place, or straight into a
// character device; every other kind of file in the way is refused.
#include "fileio/replace_file.h"

#include <cctype>
#include <csignal>
#include <utility>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kNameKept = 200;  // bytes of the final name kept in the temporary name
constexpr int kMaxAttempts = 1000;
constexpr int kMaxLinks = 40;  // as many as the system itself follows
constexpr size_t kWriteBufferBytes = 64 * 1024;
const char kPartialMark[] = ".partial-";

// The process id in a temporary name ".<name>.partial-<pid>[-XXXXXX]", or 0 when the name is not
// one of ours.
long partial_owner(const char *name)
{
    if (name[0] != '.') return 0;
    const char *mark = strstr(name + 1, kPartialMark);
    if (mark == nullptr) return 0;
    const char *last;
    while ((last = strstr(mark + 1, kPartialMark)) != nullptr) mark = last;  // the name may hold one
    const char *digits = mark + sizeof kPartialMark - 1;
    const char *end = digits;
    while (isdigit(static_cast<unsigned char>(*end))) ++end;
    if (end == digits || end - digits > 9) return 0;
    // After the id: nothing, or the six characters that made the name unique (an attempt number
    // in the names of earlier versions).
    if (*end == '\0') return strtol(digits, nullptr, 10);
    const size_t suffix = strlen(end + 1);
    if (end[0] != '-' || suffix == 0 || suffix > 6) return 0;
    for (const char *c = end + 1; *c != '\0'; ++c) {
        if (!isalnum(static_cast<unsigned char>(*c))) return 0;
    }
    return strtol(digits, nullptr, 10);
}

// Refuses a target that is neither a regular file nor a character device: false, with errno and
// out->refusal saying what it is.
bool refuse_kind(ReplacementFile *out, mode_t mode)
{
    if (S_ISDIR(mode)) {
        errno = EISDIR;  // the system's own words, "Is a directory", say it well
        return false;
    }
    if (S_ISFIFO(mode))
        out->refusal = "it is a FIFO (a named pipe), not a regular file";
    else if (S_ISSOCK(mode))
        out->refusal = "it is a socket, not a regular file";
    else if (S_ISBLK(mode))
        out->refusal = "it is a block device, not a regular file";
    else
        out->refusal = "it is not a regular file";
    errno = EINVAL;
    return false;
}

// The folder of path, for the sweep: "." when path has no folder part.
void folder_of(const char *path, char *folder, size_t size)
{
    const char *slash = strrchr(path, '/');
    if (slash == nullptr) {
        snprintf(folder, size, ".");
    } else {
        const int length = slash == path ? 1 : static_cast<int>(slash - path);
        snprintf(folder, size, "%.*s", length, path);
    }
}

// Replaces the link at out[size] with what it leads to. Kept out of its callers (noinline) so
// that the room for a link's text lies on the stack only while a link is read: a path without
// links, the usual case, never reaches the stack's next page for it.
[[gnu::noinline]] bool follow_link(char *out, size_t size)
{
    char leads_to[PATH_MAX];
    const ssize_t n = readlink(out, leads_to, sizeof leads_to - 1);
    if (n < 0) return false;
    leads_to[n] = '\0';
    // A relative link leads from the folder that holds it.
    const char *slash = strrchr(out, '/');
    const size_t kept = (leads_to[0] == '/' || slash == nullptr) ? 0 : size_t(slash - out + 1);
    if (kept + static_cast<size_t>(n) >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(out + kept, leads_to, static_cast<size_t>(n) + 1);
    return true;
}

// Removes the leftovers in the folder of target (noinline for the same reason: the folder's
// name needs its room only during the sweep).
[[gnu::noinline]] void sweep_folder_of(const char *target)
{
    char folder[REPLACEMENT_PATH_CHARS];
    folder_of(target, folder, sizeof folder);
    remove_stale_replacements(folder);
}

void on_file_size_signal(int) {}

// From the first replacement on, a write beyond the file-size limit returns EFBIG instead of ending
// the process. A handler rather than SIG_IGN: an ignored signal would stay ignored in the programs
// the process starts.
// (A function-local static: its guard costs no system call where std::call_once wakes waiters
// through the kernel every time it runs.)
void catch_file_size_signal()
{
    static const bool caught = [] {
        struct sigaction catcher = {};
        catcher.sa_handler = on_file_size_signal;
        sigemptyset(&catcher.sa_mask);
        catcher.sa_flags = SA_RESTART;
        return sigaction(SIGXFSZ, &catcher, nullptr) == 0;
    }();
    (void)caught;
}

// Syncs the folder that holds path, so that a rename in it is on the disk. A file system that
// cannot sync a folder (EINVAL) has nothing more to do; any other failure comes after the new file
// already has its name, and the write is not failed for it.
void sync_folder_of(const char *path)
{
    char folder[REPLACEMENT_PATH_CHARS];
    folder_of(path, folder, sizeof folder);
    const int error = errno;
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
    errno = error;
}

// Gives the open descriptor to out->file, with a write buffer when buffered (else every fwrite
// goes to the file at once from the caller's memory), and catches SIGXFSZ from now on.
bool attach(ReplacementFile *out, int fd, bool buffered)
{
    out->file = fdopen(fd, "wb");
    if (out->file == nullptr) {
        const int error = errno;
        close(fd);
        replacement_discard(out);
        errno = error;
        return false;
    }
    if (buffered) {
        out->buffer = static_cast<char *>(malloc(kWriteBufferBytes));
        if (out->buffer != nullptr) setvbuf(out->file, out->buffer, _IOFBF, kWriteBufferBytes);
    } else {
        setvbuf(out->file, nullptr, _IONBF, 0);
    }
    catch_file_size_signal();
    return true;
}

// Opens the character device at path for writing. The open does not wait (a terminal line
// waiting for its carrier, a FIFO put in the device's place), and what was opened is checked
// again.
bool open_device(ReplacementFile *out, const char *path, bool buffered)
{
    int fd;
    do {
        fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    if (!S_ISCHR(info.st_mode)) {
        close(fd);
        if (!S_ISREG(info.st_mode)) return refuse_kind(out, info.st_mode);
        out->refusal = "it was replaced by a regular file while it was being opened";
        errno = EAGAIN;
        return false;
    }
    // The writes themselves may wait, as they do for any output.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    out->into_device = true;
    return attach(out, fd, buffered);
}

bool open_replacement(ReplacementFile *out, const char *path, bool buffered);

}  // namespace

ReplacementFile::~ReplacementFile()
{
    replacement_discard(this);
}

ReplacementFile::ReplacementFile(ReplacementFile &&other) noexcept
{
    *this = std::move(other);
}

ReplacementFile &ReplacementFile::operator=(ReplacementFile &&other) noexcept
{
    if (this == &other) return *this;
    replacement_discard(this);
    file = other.file;
    buffer = other.buffer;
    memcpy(temp_path, other.temp_path, sizeof temp_path);
    memcpy(target_path, other.target_path, sizeof target_path);
    into_device = other.into_device;
    refusal = other.refusal;
    other.file = nullptr;
    other.buffer = nullptr;
    other.temp_path[0] = '\0';
    other.into_device = false;
    return *this;
}

bool replacement_open(ReplacementFile *out, const char *path)
{
    return open_replacement(out, path, true);
}

bool replacement_open_unbuffered(ReplacementFile *out, const char *path)
{
    return open_replacement(out, path, false);
}

namespace {

bool open_replacement(ReplacementFile *out, const char *path, bool buffered)
{
    replacement_discard(out);  // a replacement opened again gives up what it held
    out->file = nullptr;
    out->buffer = nullptr;
    out->temp_path[0] = '\0';
    out->target_path[0] = '\0';
    out->into_device = false;
    out->refusal = nullptr;
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    if (!replacement_target(path, out->target_path, sizeof out->target_path)) return false;

    // What the name is, as the system follows it: some links only the system can follow, such
    // as /dev/stdout to a terminal or a pipe.
    struct stat old;
    const bool exists = stat(path, &old) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && S_ISCHR(old.st_mode)) return open_device(out, path, buffered);
    if (exists && !S_ISREG(old.st_mode)) return refuse_kind(out, old.st_mode);

    const char *target = out->target_path;
    const char *slash = strrchr(target, '/');
    const int folder_length = slash == nullptr ? 0 : static_cast<int>(slash - target + 1);
    const char *name = target + folder_length;
    const int name_length = static_cast<int>(strnlen(name, kNameKept));
    sweep_folder_of(target);

    // A new name each try: the process id makes it unique among running processes, the count
    // passes over leftovers of an ended process that had the same id. O_EXCL never takes an
    // existing file; the mode 0666 leaves the permissions of a new file to the umask.
    int fd = -1;
    for (int attempt = 1; attempt <= kMaxAttempts && fd < 0; ++attempt) {
        const int n = snprintf(out->temp_path, sizeof out->temp_path, "%.*s.%.*s%s%ld-%d", folder_length,
                               target, name_length, name, kPartialMark, static_cast<long>(getpid()), attempt);
        if (n < 0 || n >= static_cast<int>(sizeof out->temp_path)) {
            out->temp_path[0] = '\0';
            errno = ENAMETOOLONG;
            return false;
        }
        fd = open(out->temp_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        out->temp_path[0] = '\0';
        return false;
    }
    // The file replaced keeps its permissions. Where the file system cannot set them (a FAT
    // stick), the content still counts more than its mode.
    if (exists) (void)fchmod(fd, old.st_mode & 0777);
    return attach(out, fd, buffered);
}

}  // namespace

bool replacement_close(ReplacementFile *out)
{
    if (out->file == nullptr) {
        errno = EBADF;
        return false;
    }
    FILE *file = out->file;
    out->file = nullptr;
    int error = 0;
    if (fflush(file) != 0 || ferror(file) != 0) error = errno != 0 ? errno : EIO;
    // A device has nothing to sync (and says EINVAL when asked).
    if (!out->into_device && fsync(fileno(file)) != 0 && error == 0) error = errno;
    if (fclose(file) != 0 && error == 0) error = errno;
    free(out->buffer);
    out->buffer = nullptr;
    if (error == 0) return true;
    replacement_discard(out);
    errno = error;
    return false;
}

bool replacement_commit(ReplacementFile *out)
{
    if (out->file != nullptr || (out->temp_path[0] == '\0' && !out->into_device)) {
        errno = EBADF;
        return false;
    }
    if (out->into_device) {
        out->into_device = false;  // every byte is in the device already
        return true;
    }
    // What took the target's place since the open is left as it is, as it would have been then.
    struct stat now;
    if (stat(out->target_path, &now) == 0 && !S_ISREG(now.st_mode)) {
        refuse_kind(out, now.st_mode);
        replacement_discard(out);
        return false;
    }
    if (rename(out->temp_path, out->target_path) != 0) {
        replacement_discard(out);
        return false;
    }
    out->temp_path[0] = '\0';
    sync_folder_of(out->target_path);
    return true;
}

void replacement_discard(ReplacementFile *out)
{
    const int error = errno;
    if (out->file != nullptr) {
        fclose(out->file);
        out->file = nullptr;
    }
    free(out->buffer);
    out->buffer = nullptr;
    if (out->temp_path[0] != '\0') unlink(out->temp_path);
    out->temp_path[0] = '\0';
    out->into_device = false;
    errno = error;
}

const char *replacement_reason(const ReplacementFile *out, int error)
{
    if (out != nullptr && out->refusal != nullptr) return out->refusal;
    return error != 0 ? strerror(error) : "the write failed";
}

bool replacement_target(const char *path, char *out, size_t size)
{
    if (size == 0) {
        errno = ENAMETOOLONG;
        return false;
    }
    out[0] = '\0';
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    if (strlen(path) >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    strcpy(out, path);
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat info;
        // What cannot be looked at is written as named, and the open says why it fails.
        if (lstat(out, &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        if (!follow_link(out, size)) return false;
    }
    errno = ELOOP;
    return false;
}

int remove_stale_replacements(const char *folder)
{
    const int error = errno;
    DIR *dir = opendir(folder);
    if (dir == nullptr) {
        errno = error;
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = readdir(dir)) {
        const long owner = partial_owner(entry->d_name);
        if (owner <= 0) continue;
        // A process we may not signal still exists (EPERM); only ESRCH says it is gone.
        if (kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
    errno = error;
    return removed;
}
