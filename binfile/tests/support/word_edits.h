/* Helpers for tests that change single words of a written program file. */
#ifndef BINFILE_TESTS_WORD_EDITS_H
#define BINFILE_TESTS_WORD_EDITS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace binfile_test {

// Word `index` of the file (image words 0 to 4095, then the table blocks).
inline void put_word(std::vector<uint8_t> &bytes, std::size_t index, uint32_t value)
{
    for (std::size_t b = 0; b < 4; ++b) bytes.at(4 * index + b) = static_cast<uint8_t>(value >> (8 * b));
}

inline uint32_t get_word(const std::vector<uint8_t> &bytes, std::size_t index)
{
    uint32_t value = 0;
    for (std::size_t b = 0; b < 4; ++b) value |= static_cast<uint32_t>(bytes.at(4 * index + b)) << (8 * b);
    return value;
}

// Word numbers of the four words of the event at `cell`.
inline std::size_t control_word(int cell)
{
    return static_cast<std::size_t>(2 * cell);
}
inline std::size_t opcode_word(int cell)
{
    return static_cast<std::size_t>(2 * cell + 1);
}
inline std::size_t ticks_word(int cell)
{
    return static_cast<std::size_t>(2 * cell + 2);
}
inline std::size_t argument_word(int cell)
{
    return static_cast<std::size_t>(2 * cell + 3);
}

}  // namespace binfile_test

#endif
