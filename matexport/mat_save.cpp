// Saves a MAT-file image through a replacement file: written beside the target, flushed, renamed.
#include "matexport/mat_save.h"

#include "fileio/replace_file.h"

#include <cerrno>
#include <cstdio>

const char *mat_save(const MatImage &image, const char *path)
{
    ReplacementFile out;
    errno = 0;
    if (!replacement_open(&out, path)) return replacement_reason(&out, errno);
    // The whole image in one write.
    if (fwrite(image.bytes.data(), 1, image.position, out.file) != image.position) {
        return replacement_reason(&out, errno);
    }
    errno = 0;
    if (!replacement_close(&out) || !replacement_commit(&out)) return replacement_reason(&out, errno);
    return nullptr;
}
