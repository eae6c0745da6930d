// Writes a finished MAT-file image to disk without ever leaving a partial file in its place.
#ifndef TESSORA_MAT_SAVE_H
#define TESSORA_MAT_SAVE_H

#include "matexport/mat_image.h"

// Writes the image's bytes [0, position) to `path`, creating or replacing the file through the
// suite's replacement writer (fileio/replace_file.h): the bytes go to a short hidden file beside
// it first (so that every name the file system takes can be written), which is flushed to disk
// and then renamed over `path`; when any step fails that file is removed again and an existing
// file at `path` is left as it was. A character device is written into; a folder, a FIFO or
// another file that is no regular file is refused.
// Returns null, or why it could not be written (the system's text, such as "No space left on
// device", or what stands in the file's place).
const char *mat_save(const MatImage &image, const char *path);

#endif
