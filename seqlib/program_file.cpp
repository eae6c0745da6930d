// Finishing the header and writing the compiled program file.
#include "program_file.h"

#include "seqlib/acquisition.h"
#include "seqlib/channels.h"
#include "seqlib/error_codes.h"
#include "event_writer.h"
#include "image.h"
#include "fileio/replace_file.h"
#include "seqlib/rf_settings.h"
#include "run_mode.h"
#include "seqlib/scan_structure.h"
#include "table_memory.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

HeaderOverride seq_header_overrides[HEADER_OVERRIDES];

namespace {

// Writes 32-bit words little-endian: on a little-endian machine straight from where they lie
// (the file has no buffer, so the image leaves in one write without a copy), else through a
// converted copy of 256 words at a time.
bool write_words(FILE *file, const uint32_t *words, size_t count)
{
    if constexpr (std::endian::native == std::endian::little) {
        return fwrite(words, sizeof *words, count, file) == count;
    }
    unsigned char bytes[4 * 256];
    while (count > 0) {
        const size_t n = count < 256 ? count : 256;
        for (size_t i = 0; i < n; ++i) {
            bytes[4 * i] = static_cast<unsigned char>(words[i]);
            bytes[4 * i + 1] = static_cast<unsigned char>(words[i] >> 8);
            bytes[4 * i + 2] = static_cast<unsigned char>(words[i] >> 16);
            bytes[4 * i + 3] = static_cast<unsigned char>(words[i] >> 24);
        }
        if (fwrite(bytes, 4, n, file) != n) return false;
        words += n;
        count -= n;
    }
    return true;
}

// Writes the image and the blocks to a new file beside path and renames it to path (into a
// device, it writes them there). Reports error 27 with the path and the reason when that fails.
bool write_file_replacing(const char *path)
{
    ReplacementFile out;
    errno = 0;
    bool ok = replacement_open_unbuffered(&out, path);
    if (ok && (!write_words(out.file, seq_image, binfile::kImageWords) || !write_table_blocks(out.file))) {
        replacement_discard(&out);
        ok = false;
    }
    ok = ok && replacement_close(&out) && replacement_commit(&out);
    if (!ok) seq_error_detail(SEQ_ERR_PROGRAM_FILE, "%s (%s)", path, replacement_reason(&out, errno));
    return ok;
}

}  // namespace

void program_file_reset()
{
    for (HeaderOverride &slot : seq_header_overrides) slot = HeaderOverride{-1, 0};
}

int set_header_word(int word, uint32_t value)
{
    for (int slot = 0; slot < HEADER_OVERRIDES; ++slot) {
        if (seq_header_overrides[slot].word == -1) {
            seq_header_overrides[slot] = HeaderOverride{word, value};
            return slot;
        }
    }
    return HEADER_OVERRIDES;
}

bool program_file_path(const char *param_path, char *out, size_t size)
{
    if (param_path == nullptr || param_path[0] == '\0' || size == 0) return false;
    size_t stem = strlen(param_path);
    if (const char *dot = strrchr(param_path, '.')) stem = static_cast<size_t>(dot - param_path);
    const int n = snprintf(out, size, "%.*s.bin", static_cast<int>(stem), param_path);
    return n >= 0 && static_cast<size_t>(n) < size;
}

void fill_program_header()
{
    const ScanStructure &s = seq_scan;
    set_image_word(binfile::word::kAccumulate,
                   s.accumulate ? (1u << (seq_channels.receiver_channel - 1)) : 0u);
    set_image_word(binfile::word::kCleared29, 0);
    set_image_word(binfile::word::kBufferPoints, binfile::value::kBufferPoints);
    set_image_word(binfile::word::kPointsPerScan, static_cast<uint32_t>(s.points_per_scan));
    set_image_word(binfile::word::kFormatMarker, binfile::value::kFormatMarker);
    set_image_word(binfile::word::kFixed102, binfile::value::kFixed102);

    set_image_word(binfile::word::kReferenceCell, static_cast<uint32_t>(seq_events.reference_cell));
    set_image_word(binfile::word::kEventClock, static_cast<uint32_t>(seq_events.clock_mhz));
    uint64_t dwell_bits;
    static_assert(sizeof dwell_bits == sizeof seq_acq.dwell_us, "IEEE double");
    memcpy(&dwell_bits, &seq_acq.dwell_us, sizeof dwell_bits);
    set_image_word(binfile::word::kDwellLow, static_cast<uint32_t>(dwell_bits));
    set_image_word(binfile::word::kDwellHigh, static_cast<uint32_t>(dwell_bits >> 32));
    set_image_word(binfile::word::kReferenceValueLow, seq_events.reference_value[0]);
    set_image_word(binfile::word::kReferenceValueHigh, seq_events.reference_value[1]);

    // count - 1 in 64 bits: a dropped loop may hold the least int; the word takes the low 32 bits.
    for (int slot = 0; slot < binfile::kLoopSlots; ++slot) {
        const int64_t count = s.slots[slot].count;
        set_image_word(binfile::kLoopCountWords[slot], static_cast<uint32_t>(count - 1));
    }

    for (const HeaderOverride &slot : seq_header_overrides) {
        if (slot.word != -1) set_image_word(slot.word, slot.value);
    }
    set_image_word(binfile::word::kTableWordCount, static_cast<uint32_t>(table_size()));
}

bool write_table_blocks(FILE *file)
{
    const int count = table_size();
    uint32_t block[binfile::kBlockWords];
    for (int start = 0; start < count; start += binfile::kBlockTableWords) {
        block[binfile::kBlockTagWord] = binfile::kBlockTag;
        block[binfile::kBlockStartWord] = static_cast<uint32_t>(start);
        for (int i = 0; i < binfile::kBlockTableWords; ++i) {
            block[binfile::kBlockDataWord + i] = start + i < count ? seq_table[start + i] : 0u;
        }
        if (!write_words(file, block, binfile::kBlockWords)) return false;
    }
    return true;
}

void write_program_file()
{
    // Every reader of the file refuses a dwell time that is no time between two points, so a
    // filter whose SW gives none (0, negative, not a number) is refused here too, also in a
    // program that never acquires.
    if (!(std::isfinite(seq_acq.dwell_us) && seq_acq.dwell_us > 0)) {
        seq_error(SEQ_ERR_SW_NOT_DEFINED);
        return;
    }
    fill_program_header();
    char path[SEQ_PATH_CHARS + 8];
    if (seq_run.param_path_too_long || !program_file_path(seq_run.param_path, path, sizeof path)) {
        seq_error(SEQ_ERR_PROGRAM_FILE);
        return;
    }
    if (!write_file_replacing(path)) return;
    check_required_settings();
}
