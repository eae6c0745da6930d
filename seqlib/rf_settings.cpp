// Tuning words, amplitudes and receiver gains in the header registers.
#include "seqlib/rf_settings.h"

#include "seqlib/config.h"
#include "seqlib/error_codes.h"
#include "image.h"
#include "fileio/input_file.h"
#include "install/install_path.h"
#include "whole_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Shared by every setter below; check_required_settings reads its settings_made flags.
RfSettings seq_rf;

namespace {

// Low 32 bits of the value truncated toward zero (two's complement for negative values).
uint32_t low32_truncated(double value)
{
    if (!std::isfinite(value)) return 0;
    // Worked example: -1.5 truncates to -1, the remainder stays -1, and adding 2^32 gives
    // 4294967295. Infinite and NaN inputs give 0.
    double whole = std::trunc(value);
    double wrapped = modulo_power_of_two(whole, 4294967296.0);  // keeps the sign of whole
    if (wrapped < 0) wrapped += 4294967296.0;
    return static_cast<uint32_t>(wrapped);
}

// value truncated toward zero, held within the int range (NaN gives 0).
int int_truncated(double value)
{
    // Only NaN differs from itself. Values beyond the int range saturate: 3e9 gives 2147483647.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

bool four_channel()
{
    return seq_config.hardware_type == HARDWARE_FOUR_CHANNEL;
}

}  // namespace

void rf_settings_reset()
{
    seq_rf = RfSettings{};
    // Standard-hardware clocks until set_dds_clocks switches them to the configured hardware type.
    seq_rf.tx_clock_hz = transmitter_clock_hz(HARDWARE_STANDARD);
    seq_rf.rx_clock_hz = receiver_clock_hz(HARDWARE_STANDARD);
}

void set_dds_clocks()
{
    seq_rf.tx_clock_hz = transmitter_clock_hz(seq_config.hardware_type);
    seq_rf.rx_clock_hz = receiver_clock_hz(seq_config.hardware_type);
}

uint32_t tuning_word32(double freq_mhz)
{
    // The frequency in hertz as a fraction of the transmitter clock, scaled to
    // kTransmitterTuningFull: a quarter of the clock gives a quarter of that full-scale value.
    return low32_truncated(freq_mhz * 1000000.0 / seq_rf.tx_clock_hz *
                           binfile::value::kTransmitterTuningFull);
}

uint32_t tuning_word30(double freq_mhz)
{
    // Same scaling against the receiver clock and kReceiverTuningFull.
    return low32_truncated(freq_mhz * 1000000.0 / seq_rf.rx_clock_hz * binfile::value::kReceiverTuningFull);
}

int tx_line_word(int line)
{
    // Lines are numbered from 1; -1 means no word, and callers then skip the write.
    return (line >= 1 && line <= binfile::kType3TransmitterLines) ? binfile::kType3TransmitterWords[line - 1]
                                                                  : -1;
}

int receiver_word(int receiver)
{
    // Receivers are numbered from 0; -1 means no word.
    return (receiver >= 0 && receiver < binfile::kType3Receivers) ? binfile::kType3ReceiverWords[receiver]
                                                                  : -1;
}

void set_frequency_row(int row, double freq_mhz)
{
    if (row < 1 || row > 4) return;
    if (!four_channel()) {
        // Standard hardware: the row's RF line picks the transmitter tuning word.
        set_register_word(binfile::word::kTransmitterTuningBase + seq_config.rf_line[row],
                          tuning_word32(freq_mhz));
        // Row 3 has its own receiver word; the other rows share kReceiverTuning, so the last row
        // written sets it.
        if (row == 3) {
            set_register_word(binfile::word::kReceiverTuningRow3, tuning_word30(freq_mhz));
        } else if (seq_config.mix_amplitude > 0) {
            set_register_word(binfile::word::kReceiverTuning, tuning_word30(seq_config.mix_freq_mhz));
            set_register_word(binfile::word::kMixerTuning, tuning_word32(freq_mhz - seq_config.mix_freq_mhz));
            set_register_word(binfile::word::kMixerAmplitude,
                              static_cast<uint32_t>(seq_config.mix_amplitude));
        } else {
            set_register_word(binfile::word::kReceiverTuning, tuning_word30(freq_mhz));
        }
        return;
    }
    // Four-channel hardware: the channel's own transmitter line and receiver give the words.
    const ChannelConfig &ch = seq_config.channel[row];
    const int tx_word = tx_line_word(ch.tx_line);
    if (tx_word >= 0) set_register_word(tx_word, tuning_word32(freq_mhz));
    const int rx_word = receiver_word(ch.receiver);
    if (ch.mix_amplitude > 0) {
        if (rx_word >= 0) set_register_word(rx_word, tuning_word30(ch.mix_freq_mhz));
        const int mix_word = tx_line_word(ch.mix_line);
        if (mix_word >= 0) {
            set_register_word(mix_word, tuning_word32(freq_mhz - ch.mix_freq_mhz));
            set_register_word(mix_word + binfile::kType3AmplitudeOffset,
                              static_cast<uint32_t>(ch.mix_amplitude));
        }
    } else if (rx_word >= 0) {
        set_register_word(rx_word, tuning_word30(freq_mhz));
    }
}

void set_frequency(double freq_mhz)
{
    // The transmitter's tuning word holds 0 up to its clock; anything else would be compiled as
    // some other frequency.
    const double clock_mhz = seq_rf.tx_clock_hz / 1000000.0;
    // Accepts 0 up to, but not including, the clock; NaN fails. A refused value sets no word and
    // no flag, so error 19 follows at the end unless an earlier call succeeded.
    if (!(freq_mhz >= 0 && freq_mhz < clock_mhz)) {
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE, "SF = %g MHz (0 up to the transmitter clock of %g MHz)",
                         freq_mhz, clock_mhz);
        return;
    }
    for (int row = 1; row <= 4; ++row) set_frequency_row(row, freq_mhz);
    seq_rf.settings_made |= SETTING_FREQUENCY;
}

void set_rf_amplitude_line(int row, double amplitude)
{
    if (row < 1 || row > 4) return;
    // Truncated toward zero and saturated: 511.9 gives 511.
    const uint32_t value = static_cast<uint32_t>(int_truncated(amplitude));
    if (!four_channel()) {
        set_register_word(binfile::word::kRfAmplitudeBase + seq_config.rf_line[row], value);
    } else {
        const int tx_word = tx_line_word(seq_config.channel[row].tx_line);
        if (tx_word >= 0) set_register_word(tx_word + binfile::kType3AmplitudeOffset, value);
    }
}

void set_rf_amplitude(double amplitude)
{
    // The amplitude register takes 0 to 1023; a larger word would be cut by the hardware.
    if (!(amplitude > -1 && amplitude < RF_AMPLITUDE_MAX + 1)) {
        // The range check lets values above -1 and below RF_AMPLITUDE_MAX + 1 pass; truncation
        // then maps -0.5 to 0 and RF_AMPLITUDE_MAX + 0.9 to RF_AMPLITUDE_MAX.
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE, "RFA = %g (0 to %d)", amplitude, RF_AMPLITUDE_MAX);
        return;
    }
    for (int row = 1; row <= 4; ++row) set_rf_amplitude_line(row, amplitude);
    seq_rf.settings_made |= SETTING_RF_AMPLITUDE;
}

namespace {

// Reads the gain table once per run: the leading integer of each of its first lines.
void read_gain_table()
{
    GainTable &table = seq_rf.gain_table;
    // Marked as read before opening, so a missing file is not tried again and leaves 0 lines.
    table.read = true;
    table.lines = 0;
    char path[4096];
    InputFile file;
    if (tessora_path("system", "rg.tab", path, sizeof path) != 0 ||
        !input_open(&file, path, GAIN_TABLE_LINES * GAIN_LINE_BYTES))
        return;
    char line[GAIN_LINE_BYTES];
    while (table.lines < GAIN_TABLE_LINES && input_gets(line, sizeof line, &file) != nullptr) {
        // strtol reads the leading integer; a line without one gives 0.
        table.codes[table.lines++] = static_cast<int>(strtol(line, nullptr, 10));
    }
    input_close(&file);
}

}  // namespace

int rg_lookup(double gain_percent)
{
    if (!seq_rf.gain_table.read) read_gain_table();
    const int lines = seq_rf.gain_table.lines;
    if (lines == 0) {
        // Without a table, the percentage truncated toward zero is used as the code itself.
        printf("No RG file\n");
        fflush(stdout);
        return int_truncated(gain_percent);
    }
    int codes[GAIN_TABLE_LINES];
    for (int i = 0; i < lines; ++i) codes[i] = seq_rf.gain_table.codes[i];
    // Missing lines repeat the last code, because the lookup below reads up to codes[10].
    for (int i = lines; i < GAIN_TABLE_LINES; ++i) codes[i] = codes[lines - 1];

    double g = gain_percent;
    if (!(g > 0)) g = 0;  // below 0 percent, or not a number
    if (g >= 100) return codes[10];
    const int k = static_cast<int>(g / 10);
    if (k > 9) return codes[10];
    // The step between two lines is taken as a real: codes far apart would overflow an int.
    const double step = static_cast<double>(codes[k + 1]) - codes[k];
    return int_truncated(codes[k] + (g - 10 * k) / 10 * step);
}

void set_receiver_gain_row(int row, double gain_percent)
{
    if (row < 1 || row > 4) return;
    // The gain flag is added to every code written.
    const uint32_t code = static_cast<uint32_t>(rg_lookup(gain_percent)) | binfile::value::kGainFlag;
    if (!four_channel()) {
        set_register_word(binfile::word::kReceiverGainBase + row, code);
    } else {
        const int receiver = seq_config.channel[row].receiver;
        // Four-channel hardware: the gain word follows the channel's receiver (0 to 4), so rows
        // sharing a receiver overwrite each other.
        if (receiver >= 0 && receiver <= 4)
            set_register_word(binfile::word::kReceiverGainBase + receiver, code);
    }
}

void set_receiver_gain(double gain_percent)
{
    for (int row = 1; row <= 4; ++row) set_receiver_gain_row(row, gain_percent);
    // The gain is never range-checked, so any call marks the gain as set.
    seq_rf.settings_made |= SETTING_RECEIVER_GAIN;
}

void check_required_settings()
{
    const int made = seq_rf.settings_made;
    // Reports only the first missing setting, checked in the order frequency, RF amplitude, gain.
    if ((made & SETTING_FREQUENCY) == 0)
        seq_error(SEQ_ERR_FREQUENCY_MISSING);
    else if ((made & SETTING_RF_AMPLITUDE) == 0)
        seq_error(SEQ_ERR_RF_AMPLITUDE_MISSING);
    else if ((made & SETTING_RECEIVER_GAIN) == 0)
        seq_error(SEQ_ERR_GAIN_MISSING);
}
