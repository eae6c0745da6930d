/* Opening and reading a file that the suite takes as input: parameter files, the hardware
 * configuration, the gain table, filter and shape files, the data link's data set, sample files.
 *
 * Only a regular file is opened (regular_file.h). A folder, a FIFO or a device counts as a file
 * that cannot be opened, and the open never waits for a writer. A UTF-8 byte-order mark at the
 * start of the file is skipped, since editors on the instrument PC save one. Reading stops at a
 * byte limit that the caller chooses above anything a valid file of its kind holds, so that a
 * damaged or endless file (a huge sparse file, /dev/zero behind a link) ends like a file that ends
 * there.
 */
#ifndef TESSORA_FILEIO_INPUT_FILE_H
#define TESSORA_FILEIO_INPUT_FILE_H

#include <cstddef>
#include <cstdio>

constexpr size_t INPUT_BUFFER_BYTES = 4096;

// An open input file, read through its own buffer, front to back (and again from the start after
// input_rewind).
struct InputFile {
    int fd;              // -1 when closed
    size_t remaining;    // bytes that may still be handed out before the limit
    bool limit_reached;  // reading stopped at the limit, not at the end of the file
    bool failed;         // a read error occurred
    size_t size_bytes;   // the file's size when it was opened
    unsigned char buffer[INPUT_BUFFER_BYTES];
    size_t next, end;  // the bytes of buffer not yet handed out: [next, end)
};

// Opens path for reading when it names a regular file, skipping a byte-order mark; at most
// limit_bytes bytes (after the mark) will be read. False (with errno set, the record closed) when
// the file does not exist, cannot be opened, or is not a regular file.
bool input_open(InputFile *in, const char *path, size_t limit_bytes);

// Reads the next line as fgets does: up to and including a newline, at most size - 1 bytes, then a
// terminating NUL. Returns nullptr at the end of the file or the limit, when nothing was read.
char *input_gets(char *line, int size, InputFile *in);

// The next byte, or EOF at the end of the file or the limit.
int input_getc(InputFile *in);

// Reads up to size bytes; returns how many were read (0 at the end of the file or the limit).
size_t input_read(InputFile *in, void *buffer, size_t size);

// Starts reading the open file again from its start (its byte-order mark skipped), at most
// limit_bytes bytes; false (a read error) when it cannot go back.
bool input_rewind(InputFile *in, size_t limit_bytes);

// True when a read error occurred (as distinct from the end of the file or the limit).
bool input_error(const InputFile *in);

// Closes the file; safe on a closed record.
void input_close(InputFile *in);

#endif
