// Reading the data file into the data vectors.
#include "load_data.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "curvan_state.h"
#include "data_reader.h"
#include "run_error.h"

namespace curvan {
namespace {

// The file-error texts of the instrument PC's run-time library, by the system's error number.
std::string FileErrorText(int error)
{
    switch (error) {
    case ENOENT: return "File not found";
    case ENOTDIR: return "Path not found";
    case EACCES:
    case EPERM:
    case EISDIR: return "Access denied";
    case ENAMETOOLONG:
    case EINVAL: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EIO: return "Disk read error";
    default: return std::strerror(error);
    }
}

// Reads fd to its end into buffer from used on, growing it; returns the bytes in it.
std::size_t ReadToEnd(int fd, std::string &buffer, std::size_t used)
{
    for (;;) {
        if (used == buffer.size()) buffer.resize(std::max<std::size_t>(2 * buffer.size(), 65536));
        const ssize_t got = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (got == 0) return used;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw RunError(FileErrorText(errno));
        }
        used += static_cast<std::size_t>(got);
    }
}

}  // namespace

void WholeFile::ReadFrom(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        // One byte more than the length shows the end without a further read into new memory.
        const std::size_t want = static_cast<std::size_t>(info.st_size) + 1;
        void *pages =
            ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (pages != MAP_FAILED) {
            pages_ = static_cast<char *>(pages);
            reserved_ = want;
            std::size_t used = 0;
            while (used < reserved_) {
                const ssize_t got = ::read(fd, pages_ + used, reserved_ - used);
                if (got == 0) break;
                if (got < 0) {
                    if (errno == EINTR) continue;
                    throw RunError(FileErrorText(errno));
                }
                used += static_cast<std::size_t>(got);
            }
            if (used < reserved_) {
                data_ = pages_;
                size_ = used;
                return;
            }
            // The file grew while it was read: the rest goes with it into ordinary memory.
            grown_.assign(pages_, used);
        }
    }
    size_ = ReadToEnd(fd, grown_, grown_.size());
    grown_.resize(size_);
    data_ = grown_.data();
}

WholeFile::WholeFile(const std::string &fileName)
{
    if (fileName.empty()) {
        ReadFrom(STDIN_FILENO);
        return;
    }
    if (fileName.find('\0') != std::string::npos) throw RunError("Invalid filename");
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        // A missing folder on the way is reported as such, not as a missing file.
        const std::string::size_type slash = fileName.find_last_of('/');
        struct stat folder {};
        if (error == ENOENT && slash != std::string::npos && slash > 0 &&
            ::stat(fileName.substr(0, slash).c_str(), &folder) != 0)
            error = ENOTDIR;
        throw RunError(FileErrorText(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw RunError(FileErrorText(EISDIR));
    }
    try {
        ReadFrom(fd);
    } catch (...) {
        ::close(fd);
        if (pages_) ::munmap(pages_, reserved_);
        throw;
    }
    ::close(fd);
}

WholeFile::~WholeFile()
{
    if (pages_) ::munmap(pages_, reserved_);
}

void LoadData(const std::string &fileName)
{
    const WholeFile whole(fileName);
    DataReader file(whole.Text());
    std::int32_t counter = 0;
    while (!file.AtEnd()) {
        const double x = file.ReadNumber();
        const double y = file.ReadNumber();
        file.SkipLine();
        // The vectors hold indices 0 to MAX_DATA_SIZE; a further point is refused, never stored.
        if (counter > MAX_DATA_SIZE)
            throw RunError("Too many data points: at most " + std::to_string(MAX_DATA_SIZE + 1) +
                           " can be fitted");
        XValues[counter] = x;
        YValues[counter] = y;
        ++counter;
    }
    NumValues = counter;
    if (NumValues == 0) throw RunError("No data points in the file");
}

}  // namespace curvan
