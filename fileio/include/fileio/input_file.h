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
#include <string>

constexpr size_t INPUT_BUFFER_BYTES = 4096;

// An open input file, read through its own buffer, front to back (and again from the start after
// input_rewind). It is closed when it goes out of scope, so that no path through a reader leaves its
// descriptor open; it moves (the file goes with it) but is never copied.
struct InputFile {
    int fd = -1;                 // -1 when closed
    size_t remaining = 0;        // bytes that may still be handed out before the limit
    bool limit_reached = false;  // reading stopped at the limit, not at the end of the file
    bool failed = false;         // a read error occurred
    size_t size_bytes = 0;       // the file's size when it was opened
    bool keeps_mark = false;     // opened with ByteOrderMark::Keep (a rewind keeps it too)
    unsigned char buffer[INPUT_BUFFER_BYTES];
    size_t next = 0, end = 0;  // the bytes of buffer not yet handed out: [next, end)

    InputFile() = default;
    ~InputFile();
    InputFile(InputFile &&other) noexcept;
    InputFile &operator=(InputFile &&other) noexcept;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
};

// What the reader does with a byte-order mark at the start: text readers skip it; a binary file,
// or a file written back as it was read (Vigilo's settings), keeps its first bytes.
enum class ByteOrderMark { Skip, Keep };

// Opens path for reading when it names a regular file, skipping a byte-order mark unless told to
// keep it; at most limit_bytes bytes (after the mark) will be read. False (with errno set, the
// record closed) when the file does not exist, cannot be opened, or is not a regular file.
bool input_open(InputFile *in, const char *path, size_t limit_bytes, ByteOrderMark mark = ByteOrderMark::Skip);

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

// A whole file, read through an InputFile (regular files only, byte-order mark skipped) up to a
// limit: what read_file gives.
struct FileText {
    bool ok = false;             // the file was read to its end, within the limit
    bool opened = false;         // it was opened: a failure after that is a read error or the limit
    std::string text;            // what was read (up to the limit when it was reached)
    int error = 0;               // when not ok: errno of the step that failed, EFBIG beyond the limit
    bool limit_reached = false;  // the file goes on beyond the limit
    size_t size_at_open = 0;     // the file's size when it was opened (a byte-order mark included)
};

// Reads the regular file at path whole, at most limit_bytes bytes after a byte-order mark (which is
// skipped unless told to keep it). Not ok when it cannot be opened (error: ENOENT, EISDIR for a
// folder, EINVAL for what is no regular file, and so on), when a read fails, or when the file holds
// more than limit_bytes (EFBIG, with its first limit_bytes in text).
FileText read_file(const char *path, size_t limit_bytes, ByteOrderMark mark = ByteOrderMark::Skip);

#endif
