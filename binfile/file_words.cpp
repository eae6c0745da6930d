/* The words of a compiled program file, unchecked. */
#include "binfile/file_words.h"

#include "disk_file.h"
#include "binfile/errors.h"
#include "binfile/layout.h"

#include <cstring>

namespace binfile {

// Puts together word `index` from bytes 4 x index to 4 x index + 3, lowest byte first, so bytes 01
// 08 02 01 give 0x01020801; the caller keeps index below bytes.size() / 4.
uint32_t little_endian_word(std::span<const uint8_t> bytes, std::size_t index)
{
    const std::size_t at = index * 4;
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The byte size is taken from the word count, so an image built in memory never has a cut word.
FileWords::FileWords(std::vector<uint32_t> words) : words_(std::move(words)), size_bytes_(4 * words_.size())
{
}

FileWords FileWords::from_bytes(std::span<const uint8_t> bytes)
{
    FileWords file;
    // Integer division drops a trailing part word: 10 bytes give 2 words while size_bytes_ stays
    // 10.
    file.words_.resize(bytes.size() / 4);
    for (std::size_t i = 0; i < file.words_.size(); ++i) file.words_[i] = little_endian_word(bytes, i);
    file.size_bytes_ = bytes.size();
    return file;
}

double FileWords::double_word(int low_word) const
{
    // The low word fills bits 0 to 31 and the next word bits 32 to 63; memcpy then reads those
    // bits as a double.
    const uint64_t bits = static_cast<uint64_t>(word(low_word)) | static_cast<uint64_t>(word(low_word + 1))
                                                                      << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

EventWords FileWords::event(int cell) const
{
    // Cell N starts at word 2N, so the first event cell, 256, covers words 512 to 515.
    const int w = 2 * cell;
    return {word(w + kEventControl), word(w + kEventOpcode), signed_word(w + kEventTicks),
            word(w + kEventArgument)};
}

double FileWords::dwell_us() const
{
    return double_word(word::kDwellLow);
}

int FileWords::block_count() const
{
    if (words_.size() <= static_cast<std::size_t>(kImageWords)) return 0;
    // A trailing part block is dropped: 4096 + 2 x 2048 + 100 words give 2 blocks.
    return static_cast<int>((words_.size() - kImageWords) / kBlockWords);
}

uint32_t FileWords::block_word(int block, int index) const
{
    // Block 1, index 5 is word 4096 + 2048 + 5 = 6149.
    return word(kImageWords + kBlockWords * block + index);
}

FileWords read_file_words(const std::string &path)
{
    try {
        return FileWords::from_bytes(read_program_bytes(path));
    } catch (const FormatError &) {
        return FileWords();
    }
}

}  // namespace binfile
