// Opening the data file or standard input and reading it piece by piece into reserved pages.
#include "curvan/data_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/regular_file.h"
#include "curvan/run_error.h"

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

// Why the file at fileName, which open_regular_file refused with error, is not read.
std::string RefusalText(const std::string &fileName, int error)
{
    // A missing folder on the way is reported as such, not as a missing file.
    const std::string::size_type slash = fileName.find_last_of('/');
    struct stat folder {};
    if (error == ENOENT && slash != std::string::npos && slash > 0 &&
        ::stat(fileName.substr(0, slash).c_str(), &folder) != 0)
        return FileErrorText(ENOTDIR);
    struct stat info {};
    if ((error == EISDIR || error == EINVAL) && ::stat(fileName.c_str(), &info) == 0 &&
        !S_ISREG(info.st_mode)) {
        const char *kind = S_ISDIR(info.st_mode)                            ? "a folder"
                           : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                           : S_ISFIFO(info.st_mode)                         ? "a FIFO"
                           : S_ISSOCK(info.st_mode)                         ? "a socket"
                                                                            : "something else";
        return std::string("The data file is ") + kind + ", not a regular file";
    }
    return FileErrorText(error);
}

std::size_t RoundUpToPage(std::size_t bytes)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

}  // namespace

TextPages::TextPages()
{
    // Only address space: pages are made present piece by piece as texts are read.
    reserved_ = MAX_TEXT_BYTES + 1;
    void *pages = ::mmap(nullptr, reserved_, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED) throw RunError("Out of memory");
    pages_ = static_cast<char *>(pages);
}

TextPages::~TextPages()
{
    ::munmap(pages_, reserved_);
}

DataText::DataText(const std::string &fileName, std::size_t pieceBytes)
    : pieceBytes_(RoundUpToPage(pieceBytes))
{
    Open(fileName);
    try {
        ownPages_ = std::make_unique<TextPages>();
    } catch (...) {
        if (ownsFd_) ::close(fd_);
        throw;
    }
    pages_ = ownPages_.get();
}

DataText::DataText(const std::string &fileName, TextPages &pages, std::size_t pieceBytes)
    : pieceBytes_(RoundUpToPage(pieceBytes)), pages_(&pages)
{
    Open(fileName);
}

void DataText::Open(const std::string &fileName)
{
    struct stat info {};
    if (fileName.empty()) {
        fd_ = STDIN_FILENO;
        if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
            regular_ = true;
            const off_t at = ::lseek(fd_, 0, SEEK_CUR);
            left_ = at >= 0 && at < info.st_size ? static_cast<std::size_t>(info.st_size - at) : 0;
        }
    } else {
        if (fileName.find('\0') != std::string::npos) throw RunError("Invalid filename");
        fd_ = open_regular_file(fileName.c_str(), &info);
        if (fd_ < 0) throw RunError(RefusalText(fileName, errno));
        ownsFd_ = true;
        regular_ = true;
        left_ = static_cast<std::size_t>(info.st_size);
    }
}

DataText::~DataText()
{
    if (ownsFd_) ::close(fd_);
}

void DataText::ReadPiece()
{
    TextPages &p = *pages_;
    if (read_ == p.present_) {
        // A regular file's piece holds one byte more than is left of it, which shows its end without
        // making a further piece present.
        std::size_t piece = regular_ ? std::min(pieceBytes_, RoundUpToPage(left_ + 1)) : pieceBytes_;
        piece = std::min(piece, p.reserved_ - p.present_);
        // Where the kernel cannot do it, the read faults the pages in itself.
#ifdef MADV_POPULATE_WRITE
        ::madvise(p.pages_ + p.present_, piece, MADV_POPULATE_WRITE);
#endif
        p.present_ += piece;
    }
    for (;;) {
        // Pages that an earlier text made present are filled as far as they go.
        const ssize_t got = ::read(fd_, p.pages_ + read_, p.present_ - read_);
        if (got > 0) {
            read_ += static_cast<std::size_t>(got);
            left_ -= std::min(left_, static_cast<std::size_t>(got));
            // A pipe or terminal hands over what it has, and the reader goes on with that.
            if (!regular_ || read_ == p.present_) return;
        } else if (got == 0) {
            ended_ = true;
            return;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Standard input left non-blocking by whoever started the program.
            pollfd wait{fd_, POLLIN, 0};
            ::poll(&wait, 1, -1);
        } else if (errno != EINTR) {
            throw RunError(FileErrorText(errno));
        }
    }
}

bool DataText::More(std::string_view &text)
{
    while (read_ == shown_) {
        if (ended_) return false;
        ReadPiece();
    }
    if (shown_ == MAX_TEXT_BYTES)
        throw RunError("The data file is too long: at most " + std::to_string(MAX_TEXT_BYTES) +
                       " bytes are read");
    shown_ = std::min(read_, MAX_TEXT_BYTES);
    text = std::string_view(pages_->pages_, shown_);
    return true;
}

}  // namespace curvan
