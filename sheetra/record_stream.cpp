// Buffered file reading for the worksheet reader. One read call runs at a time, so a single
// static buffer serves every call and nothing is allocated.
#include "record_stream.h"

#include "fileio/regular_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sheetra {

namespace {
constexpr std::size_t kBufferBytes = 64 * 1024;
unsigned char stream_buffer[kBufferBytes];
}  // namespace

RecordStream::RecordStream() : buffer_(stream_buffer) {}

bool RecordStream::open(const char *path)
{
    close();
    // Only a regular file can hold a worksheet; a device is never opened, a FIFO never waited on.
    fd_ = open_regular_file(path, nullptr);
    return fd_ >= 0;
}

void RecordStream::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pos_ = end_ = 0;
    filled_ = 0;
}

bool RecordStream::refill()
{
    if (fd_ < 0 || filled_ >= kMostBytes) return false;
    const std::size_t wanted =
        kMostBytes - filled_ < kBufferBytes ? static_cast<std::size_t>(kMostBytes - filled_) : kBufferBytes;
    ssize_t got;
    do {
        got = ::read(fd_, buffer_, wanted);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;  // end of file, or a read error
    pos_ = 0;
    end_ = static_cast<std::size_t>(got);
    filled_ += end_;
    return true;
}

bool RecordStream::take_across(void *out, std::size_t count)
{
    auto *dst = static_cast<unsigned char *>(out);
    while (count > 0) {
        if (pos_ == end_ && !refill()) return false;
        std::size_t chunk = end_ - pos_ < count ? end_ - pos_ : count;
        std::memcpy(dst, buffer_ + pos_, chunk);
        pos_ += chunk;
        dst += chunk;
        count -= chunk;
    }
    return true;
}

bool RecordStream::skip_across(std::size_t count)
{
    while (count > 0) {
        if (pos_ == end_ && !refill()) return false;
        std::size_t chunk = end_ - pos_ < count ? end_ - pos_ : count;
        pos_ += chunk;
        count -= chunk;
    }
    return true;
}

}  // namespace sheetra
