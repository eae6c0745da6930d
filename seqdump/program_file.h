/* The compiled program file as it lies on disk: the pulse programmer's 16384-byte memory image
 * (4096 little-endian 32-bit words) followed by the table memory in blocks of 8192 bytes.
 *
 * parse_program_file checks the frame of the file (size, whole blocks, block headers, format
 * marker, event clock, table word count) and copies the words out; everything above it reads
 * only what this record holds, so no later step can read past the file.
 */
#ifndef SEQDUMP_PROGRAM_FILE_H
#define SEQDUMP_PROGRAM_FILE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace seqdump {

// A file that is not a sound compiled program. The text is one line that names the fault.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kImageWords = 4096;
inline constexpr std::size_t kImageBytes = 16384;
inline constexpr std::size_t kBlockBytes = 8192;
inline constexpr int kBlockTableWords = 2046;     // table words carried by one block
inline constexpr uint32_t kBlockTag = 3;          // first word of every table block
inline constexpr int kTableMemoryWords = 524288;  // capacity of the table memory
inline constexpr uint32_t kFormatMarker = 0x10061504;
inline constexpr int kFormatMarkerWord = 3072;               // also the end of the event area
inline constexpr int kFirstEventCell = 256;                  // cell N covers words 2N and 2N+1
inline constexpr int kEndEventCell = kFormatMarkerWord / 2;  // first cell past the event area

// Header words by number.
namespace word {
inline constexpr int kScans = 27;
inline constexpr int kDummyScans = 39;
inline constexpr int kDataPoints = 19;
inline constexpr int kPointsPerScan = 88;
inline constexpr int kAccumulate = 101;
inline constexpr int kTableWordCount = 4000;
inline constexpr int kLongLoopMark = 4001;
inline constexpr int kReferenceCell = 4002;
inline constexpr int kEventClock = 4003;  // ticks per microsecond
inline constexpr int kDwellLow = 4004;    // dwell time (us) as a double, low word first
inline constexpr int kReferenceValueLow = 4006;
inline constexpr int kHardwareType = 4008;
inline constexpr int kChannelMask = 4009;
inline constexpr int kForceSetting = 4094;
inline constexpr int kTransferDivider = 4095;
inline constexpr int kFirstPhaseList = 480;  // list n: words 478 + 2n (low) and 479 + 2n (high)
}  // namespace word

struct ProgramFile {
    std::array<uint32_t, kImageWords> words{};
    std::vector<int32_t> table;  // the table memory, word count from word 4000
    std::size_t size_bytes = 0;

    uint32_t at(int n) const { return words.at(static_cast<std::size_t>(n)); }
    int32_t signed_at(int n) const { return static_cast<int32_t>(at(n)); }
    double double_at(int low_word) const;
    int clock_ticks_per_us() const { return signed_at(word::kEventClock); }
    int hardware_type() const { return signed_at(word::kHardwareType); }
};

// Checks the frame of the file and copies its words; throws FormatError.
ProgramFile parse_program_file(std::span<const uint8_t> bytes);

// Reads the whole file at path and parses it; throws FormatError (also when it cannot be read).
ProgramFile read_program_file(const std::string &path);

}  // namespace seqdump

#endif
