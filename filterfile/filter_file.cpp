// Reading a digital-filter file (filter_file.h).
#include "filterfile/filter_file.h"

#include "filterfile/filter_numbers.h"
#include "fileio/input_file.h"
#include "install/install_path.h"

#include <cstring>
#include <strings.h>

namespace {

// The next line that holds a space, split there: *key and *value point into line until the next
// call. False at the end of the file.
bool next_key_value(InputFile *file, char (&line)[FILTER_LINE_BYTES], const char **key, const char **value)
{
    // A line longer than the buffer arrives as several pieces, and each piece is split here as if
    // it were a line of its own.
    while (input_gets(line, sizeof line, file) != nullptr) {
        const size_t length = strlen(line);
        // Only the newline is dropped, so a carriage return stays in the value for the number
        // rules to handle.
        if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
        // The split is at the first space, so "SW 100000 Hz" gives the key "SW" and the value
        // "100000 Hz".
        char *space = strchr(line, ' ');
        if (space == nullptr) continue;
        *space = '\0';
        *key = line;
        *value = space + 1;
        return true;
    }
    return false;
}

}  // namespace

bool filter_file_read(const char *name, FilterValues *out)
{
    *out = FilterValues{};
    char path[4096];
    InputFile file;
    // A null name, a path outside the filters folder or a failed open returns with *out still
    // cleared, so every has_ flag is false.
    if (name == nullptr || tessora_path("filters", name, path, sizeof path) != 0 ||
        !input_open(&file, path, FILTER_FILE_MAX_BYTES))
        return false;

    char line[FILTER_LINE_BYTES];
    const char *key;
    const char *value;
    // A key not listed below is ignored, and a repeated key overwrites the earlier value, so the
    // last line of a key wins.
    while (next_key_value(&file, line, &key, &value)) {
        if (strcasecmp(key, "CIC") == 0) {
            out->has_cic = true;
            out->cic = filter_integer(value);
        } else if (strcasecmp(key, "FilterControl") == 0) {
            out->has_filter_control = true;
            out->filter_control = filter_integer(value);
        } else if (strcasecmp(key, "DropPoints") == 0) {
            out->has_drop_points = true;
            out->drop_points = filter_integer(value);
        } else if (strcasecmp(key, "GroupDelay") == 0) {
            out->has_group_delay = true;
            out->group_delay_us = filter_real(value);
        } else if (strcasecmp(key, "SW") == 0) {
            out->has_sw = true;
            out->sw_hz = filter_real(value);
            // This reads the same text by the decimal rule: "0x186A0" gives 0 here, while sw_hz
            // gets 100000.
            out->exported_sw_hz = leading_decimal(value);
        } else if (strcasecmp(key, "Overhead") == 0) {
            out->has_overhead = true;
            out->overhead_us = filter_real(value);
        }
    }
    input_close(&file);
    return true;
}

uint32_t filter_decimation_word(int32_t cic, bool slow_clock)
{
    // Wide enough that no value of the file overflows; the register takes the low 32 bits.
    int64_t decimation = cic;
    // Integer division truncates toward zero: CIC 12 gives 24 / 5 = 4, so the word is 3.
    if (slow_clock) decimation = 2 * decimation / 5;
    return static_cast<uint32_t>(decimation - 1);
}

uint32_t filter_drop_points_word(int32_t drop_points)
{
    // The value is widened before subtracting, so INT32_MIN does not overflow, and DropPoints 0
    // gives 0xFFFFFFFF.
    return static_cast<uint32_t>(int64_t{drop_points} - 1);
}

uint32_t filter_control_word(int32_t filter_control)
{
    return static_cast<uint32_t>(filter_control);
}
