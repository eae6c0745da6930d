// Test support: reads a compiled program file (or any image) and gives its words, events by cell
// and table blocks, so that tests can say "the event at cell 286 has opcode 131072".
#ifndef SEQLIB_TEST_PROGRAM_IMAGE_H
#define SEQLIB_TEST_PROGRAM_IMAGE_H

#include <cstdint>
#include <string>
#include <vector>

struct ImageEvent {
    uint32_t control;
    uint32_t opcode;
    int32_t ticks;
    uint32_t argument;
};

class ProgramImage {
public:
    ProgramImage() = default;
    explicit ProgramImage(std::vector<uint32_t> words) : words_(std::move(words)) {}

    // Reads the whole file as little-endian words; empty() when it cannot be read.
    static ProgramImage read(const std::string &path);

    bool empty() const { return words_.empty(); }
    size_t size_bytes() const { return 4 * words_.size(); }

    uint32_t word(int index) const { return words_.at(static_cast<size_t>(index)); }
    int32_t signed_word(int index) const { return static_cast<int32_t>(word(index)); }
    // Event at cell N: words 2N to 2N+3.
    ImageEvent event(int cell) const;
    // Dwell time in microseconds from words 4004 and 4005.
    double dwell_us() const;

    // Table blocks after the 16384-byte image: each 2048 words.
    int block_count() const;
    uint32_t block_word(int block, int index) const { return word(4096 + 2048 * block + index); }

private:
    std::vector<uint32_t> words_;
};

#endif
