// Sequential, buffered reading of one worksheet file through a fixed static buffer. The reader
// reads the records that lie whole in the buffer in place (held_begin to held_end), and takes or
// skips exact byte counts across the buffer's end, learning at once when the file ends first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sheetra {

class RecordStream {
public:
    // The most bytes read from one file; a worksheet whose EOF record lies beyond them reads as
    // cut. The largest data worksheet (65536 rows of three NUMBER cells of 19 bytes, every text
    // table full of 255-character labels) has 4.2 MB; even number cells in all 256 columns of
    // every row make 319 MB. 1 GiB leaves room beyond both and ends the reading of a file that
    // grows without end, or of a huge sparse one, after about a second.
    static constexpr std::uint64_t kMostBytes = std::uint64_t{1} << 30;

    RecordStream();
    RecordStream(const RecordStream &) = delete;
    RecordStream &operator=(const RecordStream &) = delete;
    ~RecordStream() { close(); }

    // Opens an existing regular file for reading only; false when it cannot be opened or is
    // anything else (a folder, a FIFO, a device), which is never waited for.
    bool open(const char *path);
    void close();

    // The bytes held in the buffer from the read position on.
    const unsigned char *held_begin() const { return buffer_ + pos_; }
    const unsigned char *held_end() const { return buffer_ + end_; }
    // Moves the read position to next, which lies between held_begin() and held_end().
    void pass_to(const unsigned char *next) { pos_ = static_cast<std::size_t>(next - buffer_); }

    // Copies exactly count bytes to out; false when the file ends (or fails) before them.
    bool take(void *out, std::size_t count)
    {
        if (end_ - pos_ >= count) {
            std::memcpy(out, buffer_ + pos_, count);
            pos_ += count;
            return true;
        }
        return take_across(out, count);
    }
    // Passes over exactly count bytes; false when the file ends (or fails) before them.
    bool skip(std::size_t count)
    {
        if (end_ - pos_ >= count) {
            pos_ += count;
            return true;
        }
        return skip_across(count);
    }

private:
    bool refill();
    bool take_across(void *out, std::size_t count);
    bool skip_across(std::size_t count);

    unsigned char *buffer_;

    int fd_ = -1;
    std::size_t pos_ = 0;       // next unread byte in the buffer
    std::size_t end_ = 0;       // bytes held in the buffer
    std::uint64_t filled_ = 0;  // bytes read from the file so far
};

}  // namespace sheetra
