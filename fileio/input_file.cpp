// Opening an input file (regular files only, byte-order mark skipped) and reading it up to a limit.
#include "input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

void skip_byte_order_mark(FILE *file)
{
    unsigned char head[sizeof kByteOrderMark];
    const size_t got = fread(head, 1, sizeof head, file);
    if (got == sizeof head && memcmp(head, kByteOrderMark, sizeof head) == 0) return;
    rewind(file);
}

}  // namespace

bool input_open(InputFile *in, const char *path, size_t limit_bytes)
{
    in->file = nullptr;
    in->remaining = 0;
    in->limit_reached = false;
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
    skip_byte_order_mark(file);
    in->file = file;
    in->remaining = limit_bytes;
    return true;
}

int input_getc(InputFile *in)
{
    if (in->file == nullptr) return EOF;
    if (in->remaining == 0) {
        in->limit_reached = true;
        return EOF;
    }
    const int c = getc_unlocked(in->file);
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
    const size_t got = fread(buffer, 1, size, in->file);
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
