// Writing an output file beside its final name and renaming it into place.
#include "replace_file.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool replacement_open(ReplacementFile *out, const char *path)
{
    // Cleared first so that replacement_discard on any failure path below finds nothing to close
    // or remove.
    out->file = nullptr;
    out->temp_path[0] = '\0';
    char pattern[sizeof out->temp_path];
    // A path too long for temp_path fails before any file is created.
    if (snprintf(pattern, sizeof pattern, "%s.XXXXXX", path) >= static_cast<int>(sizeof pattern))
        return false;
    // mkstemp replaces the X's in pattern with the name of a file it creates.
    const int fd = mkstemp(pattern);
    if (fd < 0) return false;
    memcpy(out->temp_path, pattern, sizeof pattern);
    // mkstemp creates the file for its owner only; an output file gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    out->file = fdopen(fd, "wb");
    if (out->file == nullptr) {
        // The descriptor is closed here because fdopen did not take it; discard then removes the
        // temporary file.
        close(fd);
        replacement_discard(out);
        return false;
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    // The previous SIGXFSZ action is saved in out and restored by replacement_close or
    // replacement_discard.
    sigaction(SIGXFSZ, &ignore, &out->previous_sigxfsz);
    return true;
}

bool replacement_close(ReplacementFile *out)
{
    if (out->file == nullptr) return false;
    FILE *file = out->file;
    out->file = nullptr;
    bool ok = fflush(file) == 0 && ferror(file) == 0;
    // Each step runs even after an earlier failure, so the file is always closed and the signal
    // action restored.
    ok = (fsync(fileno(file)) == 0) && ok;
    ok = (fclose(file) == 0) && ok;
    sigaction(SIGXFSZ, &out->previous_sigxfsz, nullptr);
    if (!ok) replacement_discard(out);
    return ok;
}

bool replacement_commit(ReplacementFile *out, const char *path)
{
    // Only a closed file with a temporary path can be committed.
    if (out->file != nullptr || out->temp_path[0] == '\0') return false;
    if (rename(out->temp_path, path) != 0) {
        replacement_discard(out);
        return false;
    }
    // Cleared so that a later discard unlinks nothing under the final name.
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
    if (out->temp_path[0] != '\0') unlink(out->temp_path);
    out->temp_path[0] = '\0';
}

bool names_a_folder(const char *path)
{
    struct stat info;
    // False when stat fails, for instance for a path that does not exist.
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
