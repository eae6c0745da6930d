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
    // The image's own bytes and the caller's rows of numbers between them, in file order; the
    // stream writes the long rows straight from where they lie.
    size_t at = 0;
    for (size_t piece = 0; piece <= image.borrowed.size(); ++piece) {
        const bool last = piece == image.borrowed.size();
        const size_t own_end = last ? image.bytes.size() : image.borrowed[piece].at;
        if (fwrite(image.bytes.data() + at, 1, own_end - at, out.file) != own_end - at)
            return replacement_reason(&out, errno);
        at = own_end;
        if (last) break;
        const MatBorrowedBytes &borrowed = image.borrowed[piece];
        if (fwrite(borrowed.data, 1, borrowed.count, out.file) != borrowed.count)
            return replacement_reason(&out, errno);
    }
    errno = 0;
    if (!replacement_close(&out) || !replacement_commit(&out)) return replacement_reason(&out, errno);
    return nullptr;
}
