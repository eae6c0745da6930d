// Sequential, buffered reading of one worksheet file through a fixed static buffer: the reader
// takes exact byte counts and learns at once when the file ends before them.
#pragma once

#include <cstddef>
#include <cstring>

namespace sheetra {

class RecordStream {
public:
    RecordStream();
    RecordStream(const RecordStream &) = delete;
    RecordStream &operator=(const RecordStream &) = delete;
    ~RecordStream() { close(); }

    // Opens an existing file for reading only; false when it cannot be opened.
    bool open(const char *path);
    void close();

    // Copies exactly count bytes to out; false when the file ends (or fails) before them.
    bool take(void *out, std::size_t count)
    {
        if (end_ - pos_ >= count) {  // the common case: the bytes are in the buffer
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
    std::size_t pos_ = 0;  // next unread byte in the buffer
    std::size_t end_ = 0;  // bytes held in the buffer
};

}  // namespace sheetra
