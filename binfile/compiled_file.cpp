/* Checking the frame of the compiled program file: image, format marker, event clock, dwell time
 * and the table blocks that carry the table memory. */
#include "binfile/compiled_file.h"

#include "disk_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace binfile {

namespace {

// Formats a word for error texts as 0x and eight upper-case hex digits; the 16-byte buffer holds
// those ten characters and the terminator.
std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Uses %g so that an infinite or NaN dwell time still prints (as inf or nan) in the refusal text.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// Builds the eight bytes of a double from two image words: the word at low_word gives the low 32
// bits and the next word the high 32. memcpy reinterprets the bits without an aliasing cast. For
// example, a low word of 0 and a high word of 0x3FF00000 give 1.0.
double CompiledFile::double_at(int low_word) const
{
    const uint64_t bits = static_cast<uint64_t>(at(low_word)) | static_cast<uint64_t>(at(low_word + 1)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The checks run in a fixed order: size, image copy, format marker, clock, clock against hardware
// type, dwell time, table word count, block count, then each block. The first check that fails
// throws FormatError, so only one reason is ever reported.
CompiledFile check_compiled_file(const FileWords &words)
{
    const std::size_t size = words.size_bytes();
    if (size < static_cast<std::size_t>(kImageBytes)) {
        throw FormatError("too short: " + std::to_string(size) +
                          " bytes, but a compiled program holds at least the 16384-byte image");
    }
    // Cannot underflow, because the size was checked against kImageBytes just above.
    const std::size_t tail = size - kImageBytes;
    if (tail % kBlockBytes != 0) {
        throw FormatError("cut: the " + std::to_string(tail) +
                          " bytes after the image are not whole table blocks of 8192 bytes");
    }

    CompiledFile file;
    file.size_bytes = size;
    // The header checks below all read through file.at, so the image words must be copied first.
    for (int i = 0; i < kImageWords; ++i) file.words[static_cast<std::size_t>(i)] = words.word(i);

    if (file.at(word::kFormatMarker) != value::kFormatMarker) {
        throw FormatError("not a compiled program: format marker (word 3072) is " +
                          hex(file.at(word::kFormatMarker)) + ", expected 0x10061504");
    }
    const int clock = file.clock_ticks_per_us();
    if (clock != value::kClockStandard && clock != value::kClockType2) {
        throw FormatError("event clock (word 4003) is " + std::to_string(clock) +
                          " ticks per microsecond; expected 100, or 40 on hardware type 2");
    }
    // Clock and hardware type must agree both ways. A clock of 40 is refused unless the hardware
    // is type 2, and type 2 is refused unless its clock is 40.
    if ((file.hardware_type() == value::kHardwareType2) != (clock == value::kClockType2)) {
        throw FormatError("event clock " + std::to_string(clock) +
                          " ticks per microsecond does not fit hardware type " +
                          std::to_string(file.hardware_type()) + " (word 4008)");
    }
    // The dwell time is the one real of the header; every point time and the spectral width are
    // taken from it, so a value that is not a time between two points is refused here, once for
    // every reader. (Words 4006 and 4007 hold eight bytes that are no number to the reader.)
    const double dwell_us = file.double_at(word::kDwellLow);
    // Written as a negation so that NaN, for which every comparison is false, is refused along
    // with infinities, zero and negatives.
    if (!(std::isfinite(dwell_us) && dwell_us > 0)) {
        throw FormatError("dwell time (words 4004, 4005) is " + number(dwell_us) +
                          " us; it must be a finite number above 0");
    }

    // Read as signed, so a word with its top bit set shows as negative and is refused instead of
    // passing as a huge count.
    const int32_t count = file.signed_at(word::kTableWordCount);
    if (count < 0 || count > kTableMemoryWords) {
        throw FormatError("table memory word count (word 4000) is " + std::to_string(count) +
                          "; it must lie between 0 and 524288");
    }
    const std::size_t blocks = tail / kBlockBytes;
    // Ceiling division: a count of 0 needs no blocks, and one word more than a block holds needs
    // two.
    const std::size_t needed = (static_cast<std::size_t>(count) + kBlockTableWords - 1) / kBlockTableWords;
    if (blocks != needed) {
        // The "cut:" prefix is added only when blocks are missing; extra blocks get the same text
        // without it.
        throw FormatError((blocks < needed ? "cut: " : "") + std::string("the table memory of ") +
                          std::to_string(count) + " words (word 4000) needs " + std::to_string(needed) +
                          " table blocks, but the file holds " + std::to_string(blocks));
    }

    // The table is sized to the word count, not to the block capacity, so the unused tail of the
    // last block is left out by the break below.
    file.table.resize(static_cast<std::size_t>(count));
    for (std::size_t b = 0; b < blocks; ++b) {
        const int block = static_cast<int>(b);
        const uint32_t tag = words.block_word(block, kBlockTagWord);
        const uint32_t start = words.block_word(block, kBlockStartWord);
        if (tag != kBlockTag) {
            throw FormatError("table block " + std::to_string(b + 1) + " starts with " + std::to_string(tag) +
                              ", expected 3");
        }
        // Each block names its first table index, which must be b times the block capacity, so
        // blocks must be in order with no gaps or repeats.
        if (start != b * kBlockTableWords) {
            throw FormatError("table block " + std::to_string(b + 1) + " is for table index " +
                              std::to_string(start) + ", expected " + std::to_string(b * kBlockTableWords));
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(kBlockTableWords); ++i) {
            const std::size_t index = b * kBlockTableWords + i;
            if (index >= file.table.size()) break;
            // Reinterprets the stored unsigned word as a signed table value.
            file.table[index] =
                static_cast<int32_t>(words.block_word(block, kBlockDataWord + static_cast<int>(i)));
        }
    }
    return file;
}

CompiledFile parse_compiled_file(std::span<const uint8_t> bytes)
{
    return check_compiled_file(FileWords::from_bytes(bytes));
}

// read_program_bytes throws FormatError for an unreadable, non-regular or oversized file before
// any format check runs.
CompiledFile read_compiled_file(const std::string &path)
{
    return parse_compiled_file(read_program_bytes(path));
}

}  // namespace binfile
