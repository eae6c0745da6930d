// Writes a finished MAT-file image to disk without ever leaving a partial file in its place.
#ifndef TESSORA_MAT_SAVE_H
#define TESSORA_MAT_SAVE_H

#include "mat_image.h"

// Writes the image's bytes [0, position) to `path`, creating or replacing the file. The bytes go
// to a short hidden file beside it first (so that every name the file system takes can be
// written), which is flushed to disk and then renamed over `path`; when any step fails that file
// is removed again and an existing file at `path` is left as it was.
// Returns 0, or the errno value of the step that failed.
int mat_save(const MatImage &image, const char *path);

#endif
