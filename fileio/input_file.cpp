// Opening an input file (regular files only, byte-order mark skipped) and reading it up to a limit,
// through the record's own buffer, with no more system calls than the reading needs.
#include "fileio/input_file.h"

#include "fileio/regular_file.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <unistd.h>

namespace {

const unsigned char kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// Refills the buffer; false at the end of the file or on an error.
bool refill(InputFile *in)
{
    in->next = 0;
    in->end = 0;
    for (;;) {
        const ssize_t got = read(in->fd, in->buffer, sizeof in->buffer);
        if (got > 0) {
            in->end = static_cast<size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) in->failed = true;
        return false;
    }
}

// Drops a byte-order mark at the start of the file. The first read nearly always brings the first
// three bytes; a short read that so far looks like the mark is completed before they are compared.
void skip_byte_order_mark(InputFile *in)
{
    if (!refill(in)) return;
    while (in->end < sizeof kByteOrderMark && memcmp(in->buffer, kByteOrderMark, in->end) == 0) {
        const ssize_t got = read(in->fd, in->buffer + in->end, sizeof in->buffer - in->end);
        if (got > 0) {
            in->end += static_cast<size_t>(got);
        } else if (!(got < 0 && errno == EINTR)) {
            if (got < 0) in->failed = true;
            return;
        }
    }
    if (in->end >= sizeof kByteOrderMark && memcmp(in->buffer, kByteOrderMark, sizeof kByteOrderMark) == 0)
        in->next = sizeof kByteOrderMark;
}

}  // namespace

InputFile::~InputFile()
{
    input_close(this);
}

InputFile::InputFile(InputFile &&other) noexcept
{
    *this = std::move(other);
}

InputFile &InputFile::operator=(InputFile &&other) noexcept
{
    if (this == &other) return *this;
    input_close(this);
    fd = other.fd;
    remaining = other.remaining;
    limit_reached = other.limit_reached;
    failed = other.failed;
    size_bytes = other.size_bytes;
    keeps_mark = other.keeps_mark;
    next = other.next;
    end = other.end;
    memcpy(buffer + next, other.buffer + next, end - next);  // only the bytes not yet handed out
    other.fd = -1;
    other.remaining = 0;
    other.next = other.end = 0;
    return *this;
}

bool input_open(InputFile *in, const char *path, size_t limit_bytes, ByteOrderMark mark)
{
    input_close(in);
    in->limit_reached = false;
    in->failed = false;
    in->next = 0;
    in->end = 0;
    struct stat info;
    const int fd = open_regular_file(path, &info);
    if (fd < 0) return false;
    in->size_bytes = static_cast<size_t>(info.st_size);
    in->fd = fd;
    in->remaining = limit_bytes;
    in->keeps_mark = mark == ByteOrderMark::Keep;
    if (!in->keeps_mark) skip_byte_order_mark(in);
    return true;
}

int input_getc(InputFile *in)
{
    if (in->fd < 0) return EOF;
    if (in->remaining == 0) {
        in->limit_reached = true;
        return EOF;
    }
    if (in->next == in->end && !refill(in)) return EOF;
    --in->remaining;
    return in->buffer[in->next++];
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
    if (in->fd < 0 || size == 0) return 0;
    if (size > in->remaining) size = in->remaining;
    if (size == 0) {
        in->limit_reached = true;
        return 0;
    }
    unsigned char *out = static_cast<unsigned char *>(buffer);
    size_t got = 0;
    while (got < size) {
        if (in->next == in->end) {
            // What is left goes straight into the caller's buffer, without a copy.
            const ssize_t n = read(in->fd, out + got, size - got);
            if (n > 0) {
                got += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) in->failed = true;
            break;
        }
        const size_t take = in->end - in->next < size - got ? in->end - in->next : size - got;
        memcpy(out + got, in->buffer + in->next, take);
        in->next += take;
        got += take;
    }
    in->remaining -= got;
    return got;
}

bool input_rewind(InputFile *in, size_t limit_bytes)
{
    if (in->fd < 0) return false;
    if (lseek(in->fd, 0, SEEK_SET) != 0) {
        in->failed = true;
        return false;
    }
    in->remaining = limit_bytes;
    in->limit_reached = false;
    in->failed = false;
    in->next = 0;
    in->end = 0;
    if (!in->keeps_mark) skip_byte_order_mark(in);
    return true;
}

bool input_error(const InputFile *in)
{
    return in->failed;
}

void input_close(InputFile *in)
{
    if (in->fd >= 0) close(in->fd);
    in->fd = -1;
    in->remaining = 0;
}

FileText read_file(const char *path, size_t limit_bytes, ByteOrderMark mark)
{
    FileText result;
    InputFile in;
    if (!input_open(&in, path, limit_bytes, mark)) {
        result.error = errno;
        return result;
    }
    result.opened = true;
    result.size_at_open = in.size_bytes;
    // The size known at the open, and one byte more so that the end shows without another read.
    result.text.resize(in.size_bytes < limit_bytes ? in.size_bytes + 1 : limit_bytes);
    size_t size = 0;
    for (;;) {
        if (size == result.text.size()) {
            if (size >= limit_bytes) break;
            result.text.resize(size < limit_bytes / 2 ? size * 2 + 4096 : limit_bytes);
        }
        const size_t got = input_read(&in, result.text.data() + size, result.text.size() - size);
        if (got == 0) break;
        size += got;
    }
    result.text.resize(size);
    if (input_error(&in)) {
        result.error = errno != 0 ? errno : EIO;
        return result;
    }
    // At the limit: whether the file goes on is seen by asking for one byte more.
    if (size == limit_bytes) {
        in.remaining = 1;
        unsigned char extra;
        if (input_read(&in, &extra, 1) == 1) {
            result.limit_reached = true;
            result.error = EFBIG;
            return result;
        }
    }
    result.ok = true;
    return result;
}
