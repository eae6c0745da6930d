// Opening an input file (regular files only, byte-order mark skipped) and reading it up to a limit.
#include "input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Reads the first bytes; a byte-order mark is dropped, anything else is kept to be handed out
// first (so that no seek back is needed).
void read_head(InputFile *in)
{
    in->head_count = 0;
    in->head_next = 0;
    int c;
    while (in->head_count < static_cast<int>(sizeof kByteOrderMark) && (c = getc_unlocked(in->file)) != EOF) {
        in->head[in->head_count++] = static_cast<unsigned char>(c);
        if (in->head[in->head_count - 1] != kByteOrderMark[in->head_count - 1]) return;
    }
    if (in->head_count == static_cast<int>(sizeof kByteOrderMark)) in->head_count = 0;
}

// The next byte of the head, or EOF when it has all been handed out.
int take_head(InputFile *in)
{
    return in->head_next < in->head_count ? in->head[in->head_next++] : EOF;
}

}  // namespace

bool input_open(InputFile *in, const char *path, size_t limit_bytes)
{
    in->file = nullptr;
    in->remaining = 0;
    in->limit_reached = false;
    in->head_count = 0;
    in->head_next = 0;
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; a regular file ignores the flag.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    int error = 0;
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    if (error != 0) {
        close(fd);
        errno = error;
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *file = fdopen(fd, "r");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    in->file = file;
    in->remaining = limit_bytes;
    read_head(in);
    return true;
}

int input_getc(InputFile *in)
{
    if (in->file == nullptr) return EOF;
    if (in->remaining == 0) {
        in->limit_reached = true;
        return EOF;
    }
    int c = take_head(in);
    if (c == EOF) c = getc_unlocked(in->file);
    if (c != EOF) --in->remaining;
    return c;
}

char *input_gets(char *line, int size, InputFile *in)
{
    if (line == nullptr || size <= 0) return nullptr;
    int used = 0;
    while (used < size - 1) {
        const int c = input_getc(in);
        if (c == EOF) break;
        line[used++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[used] = '\0';
    return used > 0 ? line : nullptr;
}

size_t input_read(InputFile *in, void *buffer, size_t size)
{
    if (in->file == nullptr || size == 0) return 0;
    if (size > in->remaining) size = in->remaining;
    if (size == 0) {
        in->limit_reached = true;
        return 0;
    }
    unsigned char *out = static_cast<unsigned char *>(buffer);
    size_t got = 0;
    for (int c; got < size && (c = take_head(in)) != EOF;) out[got++] = static_cast<unsigned char>(c);
    got += fread(out + got, 1, size - got, in->file);
    in->remaining -= got;
    return got;
}

bool input_error(const InputFile *in)
{
    return in->file != nullptr && ferror(in->file) != 0;
}

void input_close(InputFile *in)
{
    if (in->file != nullptr) fclose(in->file);
    in->file = nullptr;
    in->remaining = 0;
}
