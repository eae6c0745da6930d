// Reading compiled program files for the tests.
#include "program_image.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

// Words are put together byte by byte as little-endian, whatever the host's byte order. A tail of
// fewer than 4 bytes is dropped, and anything that is not a regular file gives the empty image.
ProgramImage ProgramImage::read(const std::string &path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return ProgramImage();
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                   static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
                   static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    }
    return ProgramImage(std::move(words));
}

ImageEvent ProgramImage::event(int cell) const
{
    // Cells are two words apart but an event spans four words, so cell N shares words with cell N
    // + 1. at() throws std::out_of_range past the end.
    return ImageEvent{word(2 * cell), word(2 * cell + 1), signed_word(2 * cell + 2), word(2 * cell + 3)};
}

double ProgramImage::dwell_us() const
{
    // Word 4005 holds the high half of the double's bits and word 4004 the low half; memcpy
    // reinterprets them without breaking aliasing rules.
    const uint64_t bits = static_cast<uint64_t>(word(4005)) << 32 | word(4004);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

int ProgramImage::block_count() const
{
    // Only whole 2048-word blocks after the first 4096 words count: 4096 + 5000 words give 2.
    return words_.size() <= 4096 ? 0 : static_cast<int>((words_.size() - 4096) / 2048);
}
