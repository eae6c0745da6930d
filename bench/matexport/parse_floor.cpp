// parse_floor TEXT PATH BYTES: the least a program must do to export a data set of points kept as
// text, and so the floor a whole matexport run is measured against. It reads TEXT (one point a
// line: two decimal numbers) in blocks of 1 MiB, reads the numbers with std::from_chars into two
// arrays, and writes BYTES bytes to PATH the way the suite writes its files (to a new file beside
// it, flushed to the disk with fsync, then renamed over the name): the two arrays, then zero bytes
// up to the count. It checks no more than it must to stay correct on a well-formed file (a line
// that does not read as two numbers stops it with status 1), and keeps nothing it does not need.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kMostPoints = 262144;  // what the data link hands over at most
constexpr size_t kBlock = 1 << 20;

double real_parts[kMostPoints];
double imag_parts[kMostPoints];
const unsigned char zeros[65536] = {};

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Reads the points of whole lines in [p, end); false on a line that is no point or one too many.
bool parse_lines(const char *p, const char *end, size_t *count)
{
    while (p != end) {
        while (p != end && is_blank(*p)) ++p;
        if (p != end && *p == '\n') {
            ++p;
            continue;
        }
        if (*count == kMostPoints) return false;
        auto [after_real, real_error] = std::from_chars(p, end, real_parts[*count]);
        if (real_error != std::errc{}) return false;
        p = after_real;
        while (p != end && is_blank(*p)) ++p;
        auto [after_imag, imag_error] = std::from_chars(p, end, imag_parts[*count]);
        if (imag_error != std::errc{}) return false;
        p = after_imag;
        while (p != end && is_blank(*p)) ++p;
        if (p != end && *p++ != '\n') return false;
        ++*count;
    }
    return true;
}

bool read_points(const char *path, size_t *count)
{
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    const std::unique_ptr<char[]> block(new char[kBlock]);
    size_t used = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, block.get() + used, kBlock - used);
        if (got < 0) {
            ok = false;
            break;
        }
        used += static_cast<size_t>(got);
        if (got == 0) {
            ok = parse_lines(block.get(), block.get() + used, count);
            break;
        }
        const char *last_newline = static_cast<const char *>(memrchr(block.get(), '\n', used));
        if (last_newline == nullptr) {  // a line longer than a block: no data set has one
            ok = false;
            break;
        }
        const size_t whole = static_cast<size_t>(last_newline - block.get()) + 1;
        if (!parse_lines(block.get(), block.get() + whole, count)) {
            ok = false;
            break;
        }
        std::memmove(block.get(), block.get() + whole, used - whole);
        used -= whole;
    }
    close(fd);
    return ok;
}

bool write_all(int fd, const void *data, size_t count)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool write_safely(const char *path, size_t points, size_t bytes)
{
    char beside[4096];
    if (std::snprintf(beside, sizeof beside, "%s.XXXXXX", path) >= int(sizeof beside)) return false;
    const int fd = mkstemp(beside);
    if (fd < 0) return false;
    const size_t numbers = 8 * points;
    bool ok = 2 * numbers <= bytes && write_all(fd, real_parts, numbers) && write_all(fd, imag_parts, numbers);
    for (size_t left = bytes - 2 * numbers; ok && left > 0;) {
        const size_t n = left < sizeof zeros ? left : sizeof zeros;
        ok = write_all(fd, zeros, n);
        left -= n;
    }
    ok = ok && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(beside, path) != 0) {
        unlink(beside);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: parse_floor TEXT PATH BYTES\n");
        return 2;
    }
    size_t points = 0;
    if (!read_points(argv[1], &points)) {
        std::fprintf(stderr, "parse_floor: %s is no list of points\n", argv[1]);
        return 1;
    }
    if (!write_safely(argv[2], points, std::strtoul(argv[3], nullptr, 10))) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
