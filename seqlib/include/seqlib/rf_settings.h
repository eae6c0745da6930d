/* RF and receiver settings: frequency (DDS tuning words), RF amplitude and receiver gain.
 *
 * All three are required: seq_end writes the program file and then reports error 19, 20 or 21
 * when one was never set. Each writes header registers for the four rows (RF channels 1 to 4): on
 * standard hardware a row is the RF output line rf_line[row]; on type 3 it is the channel section
 * "Chan<row>" with its transmitter line, receiver and mixer.
 */
#ifndef SEQLIB_RF_SETTINGS_H
#define SEQLIB_RF_SETTINGS_H

#include <cstdint>

constexpr int SETTING_FREQUENCY = 1;
constexpr int SETTING_RF_AMPLITUDE = 2;
constexpr int SETTING_RECEIVER_GAIN = 4;

constexpr int GAIN_TABLE_LINES = 11;  // codes for 0, 10, ..., 100 percent
constexpr int GAIN_LINE_BYTES = 128;  // line buffer of the gain table

struct GainTable {
    bool read;  // read in this run (once, at the first lookup)
    int lines;  // lines read, 0 when there is no table
    int codes[GAIN_TABLE_LINES];
};

struct RfSettings {
    double tx_clock_hz;  // transmitter DDS clock: 400 MHz, 160 MHz on type 2
    double rx_clock_hz;  // receiver DDS clock: 100 MHz, 40 MHz on type 2
    int settings_made;   // SETTING_* bits of the required settings made so far
    GainTable gain_table;
};

extern RfSettings seq_rf;

void rf_settings_reset();

// DDS clocks of the configured hardware type.
void set_dds_clocks();

// Low 32 bits of freq_mhz * 1e6 / transmitter clock * (2^32 - 1), truncated toward zero.
uint32_t tuning_word32(double freq_mhz);
// Low 32 bits of freq_mhz * 1e6 / receiver clock * (2^30 - 1), truncated toward zero.
uint32_t tuning_word30(double freq_mhz);

// Register word of a type 3 transmitter line 1 to 9 (TXW) or receiver 0 to 4 (RXW); -1 when the
// line or receiver has no register.
int tx_line_word(int line);
int receiver_word(int receiver);

// Frequency in MHz (SF) for rows 1 to 4; marks the frequency set. A frequency below 0, at or above
// the transmitter clock, or not a number is error 34.
void set_frequency(double freq_mhz);
void set_frequency_row(int row, double freq_mhz);

// RF amplitude (RFA) 0 to 1023, truncated to an integer, for rows 1 to 4; marks the amplitude set.
// A value that truncates outside 0 to 1023, or is not a number, is error 34.
void set_rf_amplitude(double amplitude);
// The same for one row, without marking.
void set_rf_amplitude_line(int row, double amplitude);

// Receiver gain in percent through the gain table, for rows 1 to 4; marks the gain set.
void set_receiver_gain(double gain_percent);
void set_receiver_gain_row(int row, double gain_percent);

/* Gain code of gain_percent from "system/rg.tab" (11 lines: codes for 0, 10, ..., 100 percent),
 * interpolated linearly between the lines and truncated. Gains below 0 take the 0 percent code;
 * 100 and above the 100 percent code. A table of fewer than 11 lines repeats its last code for
 * the missing lines. Without a (non-empty) table: prints "No RG file" and returns the percent,
 * truncated (at every lookup). The table is read once per run, at the first lookup; only a regular
 * file is read, and a byte-order mark before the first line is skipped. */
int rg_lookup(double gain_percent);

// Errors 19, 20, 21 for the first required setting that was never made (after writing).
void check_required_settings();

#endif
