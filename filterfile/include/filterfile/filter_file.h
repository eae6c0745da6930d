/* Digital-filter files: one file per filter name in the installation's "filters" folder. The
 * sequence programs take from it the receiver's header words (decimation, filter control, dropped
 * points) and the acquisition timing (spectral width, overhead); seqsim takes the words and the
 * group delay, to find which file a compiled program was made with; matexport takes the spectral
 * width alone. Each takes it from filter_file_read, the one reader of the format.
 *
 * The file is read line by line in pieces of at most 127 bytes (a longer line arrives as several
 * pieces, each handled as a line); a trailing newline is dropped. A line is a key, one space (only
 * the space character separates) and a value; a line without a space is skipped. Keys are
 * compared without regard to case, others are ignored, and the last line of a key wins:
 *   "CIC"            integer: the decimation
 *   "FilterControl"  integer
 *   "DropPoints"     integer: the points the filter drops
 *   "GroupDelay"     real, microseconds
 *   "SW"             real, the spectral width in Hz
 *   "Overhead"       real, microseconds
 * Only a regular file is read (a folder, a FIFO or a device counts as a file that cannot be
 * opened), a UTF-8 byte-order mark at its start is skipped, and reading stops after
 * FILTER_FILE_MAX_BYTES, far beyond any filter description.
 *
 * How a value becomes a number (filter_numbers.h): an integer is the value up to a carriage return
 * read as strtol reads it and held to 32 bits; a real is the value up to a carriage return read as
 * strtod reads it. The spectral width that matexport exports is read by the stricter decimal rule
 * of leading_decimal: the two rules give the same number for every plain decimal value, and why
 * they part on other text is told in filter_numbers.h.
 */
#ifndef TESSORA_FILTER_FILE_H
#define TESSORA_FILTER_FILE_H

#include <cstddef>
#include <cstdint>

constexpr int FILTER_LINE_BYTES = 128;
constexpr size_t FILTER_FILE_MAX_BYTES = 1024 * 1024;

// Without a filter file (none read yet, or none that opens): a spectral width of 1 MHz, and in
// the sequence programs an overhead of 1 microsecond and no dropped points.
constexpr double FILTER_DEFAULT_SW_HZ = 1000000.0;
constexpr double FILTER_DEFAULT_OVERHEAD_US = 1.0;

// What a filter file says: each key's value from its last line; has_... tells whether the file
// holds the key at all (a reader keeps its own value for a key the file lacks).
struct FilterValues {
    bool has_cic;
    int32_t cic;  // decimation
    bool has_filter_control;
    int32_t filter_control;
    bool has_drop_points;
    int32_t drop_points;
    bool has_group_delay;
    double group_delay_us;
    bool has_sw;
    double sw_hz;  // spectral width, Hz, by the real rule
    bool has_overhead;
    double overhead_us;
    double exported_sw_hz;  // the last "SW" by the decimal rule (leading_decimal); 0 without one
};

// Reads the filter file `name` in the filters folder (matched without regard to case) into *out.
// False, with *out all absent, when it cannot be opened or the name would leave the folder.
bool filter_file_read(const char *name, FilterValues *out);

// The header words a filter sets (image words 26, 91, 95, 99; 25, 90, 94, 98; 84 to 87).
// Decimation: CIC - 1, on the slow-clock hardware (type 2) 2 x CIC / 5 - 1 (truncated toward zero),
// the low 32 bits. Dropped points: DropPoints - 1, the low 32 bits. Filter control: the value.
uint32_t filter_decimation_word(int32_t cic, bool slow_clock);
uint32_t filter_drop_points_word(int32_t drop_points);
uint32_t filter_control_word(int32_t filter_control);

#endif
