// process_floor [--safe] PATH BYTES [PATH BYTES]...: the smallest C++ program that does what a
// sequence program must do at the least: start, write each named file with the given number of
// bytes, and exit. Its run time is the floor that the sequence programs are measured against.
// With --safe each file is written the way the suite writes its files (to a new file beside it,
// flushed to the disk with fsync, then renamed over the name), which shows how much of a
// program's time is that safety. It uses only the C library, as the sequence programs do, so it
// loads no more than they load.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

unsigned char chunk[65536];

bool write_bytes(int fd, unsigned long count)
{
    while (count > 0) {
        const size_t n = count < sizeof chunk ? count : sizeof chunk;
        const ssize_t written = write(fd, chunk, n);
        if (written <= 0) return false;
        count -= static_cast<unsigned long>(written);
    }
    return true;
}

bool write_plain(const char *path, unsigned long count)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool written = write_bytes(fd, count);
    return close(fd) == 0 && written;
}

bool write_safe(const char *path, unsigned long count)
{
    char beside[4096];
    if (std::snprintf(beside, sizeof beside, "%s.XXXXXX", path) >= int(sizeof beside)) return false;
    const int fd = mkstemp(beside);
    if (fd < 0) return false;
    const bool written = write_bytes(fd, count) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(beside, path) != 0) {
        unlink(beside);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    const bool safe = argc > 1 && std::strcmp(argv[1], "--safe") == 0;
    const int first = safe ? 2 : 1;
    if (argc - first < 2 || (argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: process_floor [--safe] PATH BYTES [PATH BYTES]...\n");
        return 2;
    }
    for (int i = first; i + 1 < argc; i += 2) {
        const unsigned long count = std::strtoul(argv[i + 1], nullptr, 10);
        if (!(safe ? write_safe(argv[i], count) : write_plain(argv[i], count))) {
            std::perror(argv[i]);
            return 1;
        }
    }
    return 0;
}
