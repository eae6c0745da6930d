/* Digital-filter files: one file per filter name in the installation's "filters" folder, read by
 * the sequence programs (decimation, filter control, dropped points, group delay, spectral width,
 * overhead) and by the exporter (the spectral width alone).
 *
 * The file is read line by line in pieces of at most 127 bytes (a longer line arrives as several
 * pieces, each handled as a line); a trailing newline is dropped. A line is a key, one space (only
 * the space character separates) and a value; a line without a space is skipped. The key and the
 * value are handed over as they stand, the value with whatever white space follows the space:
 * each reader converts them by its own rules. Only a regular file is read (a folder, a FIFO or a
 * device counts as a file that cannot be opened), a UTF-8 byte-order mark at its start is
 * skipped, and reading stops after FILTER_FILE_MAX_BYTES, far beyond any filter description.
 */
#ifndef SEQLIB_FILTER_FILE_H
#define SEQLIB_FILTER_FILE_H

#include "input_file.h"

constexpr int FILTER_LINE_BYTES = 128;
constexpr size_t FILTER_FILE_MAX_BYTES = 1024 * 1024;

struct FilterFile {
    InputFile input;
    char line[FILTER_LINE_BYTES];
};

// Opens the filter file `name` in the filters folder (matched without regard to case). False when
// it cannot be opened, or when the name would leave the folder.
bool filter_file_open(FilterFile *file, const char *name);

// The next line that holds a space: *key and *value point into the file's line buffer until the
// next call. False at the end of the file.
bool filter_file_next(FilterFile *file, const char **key, const char **value);

void filter_file_close(FilterFile *file);

#endif
