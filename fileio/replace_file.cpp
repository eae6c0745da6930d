// Writing an output file beside its final name and renaming it into place.
#include "replace_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kNameKept = 200;  // bytes of the final name kept in the temporary name
constexpr int kMaxAttempts = 1000;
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

}  // namespace

bool replacement_open(ReplacementFile *out, const char *path)
{
    out->file = nullptr;
    out->buffer = nullptr;
    out->temp_path[0] = '\0';
    if (path == nullptr || path[0] == '\0') return false;
    const char *slash = strrchr(path, '/');
    const int folder_length = slash == nullptr ? 0 : static_cast<int>(slash - path + 1);
    const char *name = path + folder_length;
    const int name_length = static_cast<int>(strnlen(name, kNameKept));

    // A new name each try: the process id makes it unique among running processes, the count
    // passes over leftovers of an ended process that had the same id. O_EXCL never takes an
    // existing file; the mode 0666 leaves the permissions to the umask, as for any new file.
    int fd = -1;
    for (int attempt = 1; attempt <= kMaxAttempts && fd < 0; ++attempt) {
        const int n = snprintf(out->temp_path, sizeof out->temp_path, "%.*s.%.*s%s%ld-%d", folder_length,
                               path, name_length, name, kPartialMark, static_cast<long>(getpid()), attempt);
        if (n < 0 || n >= static_cast<int>(sizeof out->temp_path)) {
            out->temp_path[0] = '\0';
            return false;
        }
        fd = open(out->temp_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        out->temp_path[0] = '\0';
        return false;
    }
    out->file = fdopen(fd, "wb");
    if (out->file == nullptr) {
        close(fd);
        replacement_discard(out);
        return false;
    }
    // A compiled program (16 KB and its table blocks) leaves in one write.
    out->buffer = static_cast<char *>(malloc(kWriteBufferBytes));
    if (out->buffer != nullptr) setvbuf(out->file, out->buffer, _IOFBF, kWriteBufferBytes);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &out->previous_sigxfsz);
    return true;
}

bool replacement_close(ReplacementFile *out)
{
    if (out->file == nullptr) return false;
    FILE *file = out->file;
    out->file = nullptr;
    bool ok = fflush(file) == 0 && ferror(file) == 0;
    ok = (fsync(fileno(file)) == 0) && ok;
    ok = (fclose(file) == 0) && ok;
    free(out->buffer);
    out->buffer = nullptr;
    sigaction(SIGXFSZ, &out->previous_sigxfsz, nullptr);
    if (!ok) replacement_discard(out);
    return ok;
}

bool replacement_commit(ReplacementFile *out, const char *path)
{
    if (out->file != nullptr || out->temp_path[0] == '\0') return false;
    if (rename(out->temp_path, path) != 0) {
        replacement_discard(out);
        return false;
    }
    out->temp_path[0] = '\0';
    return true;
}

void replacement_discard(ReplacementFile *out)
{
    if (out->file != nullptr) {
        fclose(out->file);
        out->file = nullptr;
        sigaction(SIGXFSZ, &out->previous_sigxfsz, nullptr);
    }
    free(out->buffer);
    out->buffer = nullptr;
    if (out->temp_path[0] != '\0') unlink(out->temp_path);
    out->temp_path[0] = '\0';
}

bool names_a_folder(const char *path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

int remove_stale_replacements(const char *folder)
{
    DIR *dir = opendir(folder);
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent *entry = readdir(dir)) {
        const long owner = partial_owner(entry->d_name);
        if (owner <= 0) continue;
        // A process we may not signal still exists (EPERM); only ESRCH says it is gone.
        if (kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}
