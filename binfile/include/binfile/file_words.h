/* The words of a compiled program file as they lie on disk, without any check: image words,
 * events by cell and the words of the table blocks, tag and start index included. This is the
 * first step of the checked reader (compiled_file.h), and what tests use to look at single words
 * a writer put down, also in an image that is not finished yet. */
#ifndef BINFILE_FILE_WORDS_H
#define BINFILE_FILE_WORDS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace binfile {

// The four words of an event.
struct EventWords {
    uint32_t control = 0;
    uint32_t opcode = 0;
    int32_t ticks = 0;  // duration in clock ticks (per row or sample for a playback event)
    uint32_t argument = 0;
};

// Word `index` of little-endian bytes (4 x index to 4 x index + 3).
uint32_t little_endian_word(std::span<const uint8_t> bytes, std::size_t index);

class FileWords {
public:
    FileWords() = default;
    // Words as given (an image in memory); its size is 4 bytes a word.
    explicit FileWords(std::vector<uint32_t> words);
    // Every whole word of the bytes; size_bytes() keeps the byte count, a cut word included.
    static FileWords from_bytes(std::span<const uint8_t> bytes);

    bool empty() const { return size_bytes_ == 0; }
    std::size_t size_bytes() const { return size_bytes_; }
    std::size_t size_words() const { return words_.size(); }
    const std::vector<uint32_t> &words() const { return words_; }

    // Words of the file from 0; throws std::out_of_range past the last whole word.
    uint32_t word(int index) const { return words_.at(static_cast<std::size_t>(index)); }
    int32_t signed_word(int index) const { return static_cast<int32_t>(word(index)); }
    // Two words, low first, as an IEEE 754 double.
    double double_word(int low_word) const;
    // The event at cell N: words 2N to 2N + 3.
    EventWords event(int cell) const;
    // Dwell time in microseconds (words 4004 and 4005).
    double dwell_us() const;

    // Whole table blocks after the image, and word `index` (0 to 2047) of block `block`.
    int block_count() const;
    uint32_t block_word(int block, int index) const;

private:
    std::vector<uint32_t> words_;
    std::size_t size_bytes_ = 0;
};

// The file at path as words, read as read_program_bytes reads it; empty when it cannot be read.
FileWords read_file_words(const std::string &path);

}  // namespace binfile

#endif
