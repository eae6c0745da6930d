/* The compiled program file, checked: the pulse programmer's 16384-byte memory image (4096
 * little-endian 32-bit words) followed by the table memory in blocks of 8192 bytes.
 *
 * check_compiled_file checks the frame of the file (size, whole blocks, block tags and start
 * indexes, format marker, event clock, a dwell time that is finite and above 0, table word count)
 * and copies the image and the table memory out; everything above it reads only what this
 * record holds, so no later step can read past the file.
 */
#ifndef BINFILE_COMPILED_FILE_H
#define BINFILE_COMPILED_FILE_H

#include "binfile/errors.h"
#include "binfile/file_words.h"
#include "binfile/layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace binfile {

struct CompiledFile {
    std::array<uint32_t, kImageWords> words{};
    std::vector<int32_t> table;  // the table memory, word count from word 4000
    std::size_t size_bytes = 0;

    uint32_t at(int n) const { return words.at(static_cast<std::size_t>(n)); }
    int32_t signed_at(int n) const { return static_cast<int32_t>(at(n)); }
    double double_at(int low_word) const;
    int clock_ticks_per_us() const { return signed_at(word::kEventClock); }
    int hardware_type() const { return signed_at(word::kHardwareType); }
    std::size_t table_blocks() const { return (size_bytes - kImageBytes) / kBlockBytes; }
};

// Checks the frame of a file's words and copies them; throws FormatError.
CompiledFile check_compiled_file(const FileWords &file);

// The same on the file's bytes.
CompiledFile parse_compiled_file(std::span<const uint8_t> bytes);

// Reads the file at path (read_program_bytes) and checks it; throws FormatError, also when it
// cannot be read.
CompiledFile read_compiled_file(const std::string &path);

}  // namespace binfile

#endif
