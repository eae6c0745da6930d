// Saves a MAT-file image through a replacement file: written beside the target, flushed, renamed.
#include "mat_save.h"

#include "replace_file.h"

#include <cerrno>
#include <cstdio>

namespace {

// The errno of the step that failed; EIO when that step left none.
int failure()
{
    return errno != 0 ? errno : EIO;
}

}  // namespace

int mat_save(const MatImage &image, const char *path)
{
    ReplacementFile out;
    errno = 0;
    if (!replacement_open(&out, path)) return failure();
    // The whole image in one write.
    if (fwrite(image.bytes.data(), 1, image.position, out.file) != image.position) {
        const int error = failure();
        replacement_discard(&out);
        return error;
    }
    errno = 0;
    if (!replacement_close(&out)) return failure();
    errno = 0;
    if (!replacement_commit(&out, path)) return failure();
    return 0;
}
