// Reading the data file into the data vectors.
#include "load_data.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// The whole content, read straight into a string sized by the file's length when it has one (a
// pipe or terminal has none and is read until its end); one byte more shows the end without a
// further allocation.
std::string ReadAll(int fd)
{
    std::string text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        text.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) text.resize(std::max<std::size_t>(2 * text.size(), 65536));
        const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw RunError(FileErrorText(errno));
        }
        used += static_cast<std::size_t>(got);
    }
    text.resize(used);
    return text;
}

}  // namespace

std::string ReadWholeFile(const std::string &fileName)
{
    if (fileName.empty()) return ReadAll(STDIN_FILENO);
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
        std::string text = ReadAll(fd);
        ::close(fd);
        return text;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

void LoadData(const std::string &fileName)
{
    DataReader file(ReadWholeFile(fileName));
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
