/* Reading the frame of the compiled program file: image, format marker, event clock and the
 * table blocks that carry the table memory. */
#include "program_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace seqdump {

namespace {

// Builds word `index` from bytes 4·index to 4·index+3, lowest byte first: bytes 01 02 00 00 give
// 0x201 (513). The caller must already have checked that those four bytes exist.
uint32_t le_word(std::span<const uint8_t> bytes, std::size_t index)
{
    const std::size_t at = index * 4;
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Writes 0x and eight upper-case hex digits; those ten characters and the terminator fit the
// 16-byte buffer.
std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

}  // namespace

// Joins word `low_word` (the low half) and the word after it into the 64-bit pattern of a double.
// at() throws std::out_of_range when either word lies past word 4095.
double ProgramFile::double_at(int low_word) const
{
    const uint64_t bits = static_cast<uint64_t>(at(low_word)) | static_cast<uint64_t>(at(low_word + 1)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

ProgramFile parse_program_file(std::span<const uint8_t> bytes)
{
    // Both size checks come before any word is read, so le_word never runs past the span.
    if (bytes.size() < kImageBytes) {
        throw FormatError("too short: " + std::to_string(bytes.size()) +
                          " bytes, but a compiled program holds at least the 16384-byte image");
    }
    const std::size_t tail = bytes.size() - kImageBytes;
    // Only whole blocks may follow the image: 16384 + 8192 bytes passes, while 16384 + 100 bytes
    // is refused as cut.
    if (tail % kBlockBytes != 0) {
        throw FormatError("cut: the " + std::to_string(tail) +
                          " bytes after the image are not whole table blocks of 8192 bytes");
    }

    ProgramFile file;
    file.size_bytes = bytes.size();
    for (int i = 0; i < kImageWords; ++i)
        file.words[static_cast<std::size_t>(i)] = le_word(bytes, static_cast<std::size_t>(i));

    if (file.at(kFormatMarkerWord) != kFormatMarker) {
        throw FormatError("not a compiled program: format marker (word 3072) is " +
                          hex(file.at(kFormatMarkerWord)) + ", expected 0x10061504");
    }
    const int clock = file.clock_ticks_per_us();
    if (clock != 100 && clock != 40) {
        throw FormatError("event clock (word 4003) is " + std::to_string(clock) +
                          " ticks per microsecond; expected 100, or 40 on hardware type 2");
    }
    // The clock and the hardware type must agree both ways: type 2 needs 40 ticks, and 40 ticks
    // needs type 2. So 100 on type 2 is refused, and so is 40 on type 1.
    if ((file.hardware_type() == 2) != (clock == 40)) {
        throw FormatError("event clock " + std::to_string(clock) +
                          " ticks per microsecond does not fit hardware type " +
                          std::to_string(file.hardware_type()) + " (word 4008)");
    }

    // The count is read signed, so a word with its top bit set shows as a negative count and is
    // refused.
    const int32_t count = file.signed_at(word::kTableWordCount);
    if (count < 0 || count > kTableMemoryWords) {
        throw FormatError("table memory word count (word 4000) is " + std::to_string(count) +
                          "; it must lie between 0 and 524288");
    }
    const std::size_t blocks = tail / kBlockBytes;
    // Ceiling division by 2046: 2046 words need one block, 2047 need two and 0 need none. The
    // block count in the file must match this exactly.
    const std::size_t needed = (static_cast<std::size_t>(count) + kBlockTableWords - 1) / kBlockTableWords;
    if (blocks != needed) {
        throw FormatError((blocks < needed ? "cut: " : "") + std::string("the table memory of ") +
                          std::to_string(count) + " words (word 4000) needs " + std::to_string(needed) +
                          " table blocks, but the file holds " + std::to_string(blocks));
    }

    file.table.resize(static_cast<std::size_t>(count));
    for (std::size_t b = 0; b < blocks; ++b) {
        // Each 8192-byte block is 2048 words: the tag 3, its first table index, then 2046 table
        // words. Block 0 starts at file word 4096.
        const std::size_t base = (kImageBytes + b * kBlockBytes) / 4;
        const uint32_t tag = le_word(bytes, base);
        const uint32_t start = le_word(bytes, base + 1);
        if (tag != kBlockTag) {
            throw FormatError("table block " + std::to_string(b + 1) + " starts with " + std::to_string(tag) +
                              ", expected 3");
        }
        // Blocks must come in order with no gap, so block b starts at table index b × 2046.
        if (start != b * kBlockTableWords) {
            throw FormatError("table block " + std::to_string(b + 1) + " is for table index " +
                              std::to_string(start) + ", expected " + std::to_string(b * kBlockTableWords));
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(kBlockTableWords); ++i) {
            const std::size_t index = b * kBlockTableWords + i;
            // The last block may be only partly used; its words past the count are skipped.
            if (index >= file.table.size()) break;
            file.table[index] = static_cast<int32_t>(le_word(bytes, base + 2 + i));
        }
    }
    return file;
}

ProgramFile read_program_file(const std::string &path)
{
    std::error_code ec;
    // A folder is reported as a folder before any open is tried, instead of through the stream's
    // failure.
    if (std::filesystem::is_directory(path, ec)) throw FormatError("cannot open: it is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FormatError(std::string("cannot open: ") + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only a read error is refused; running out of bytes is the normal end of the copy.
    if (in.bad()) throw FormatError("cannot read the file");
    return parse_program_file(bytes);
}

}  // namespace seqdump
