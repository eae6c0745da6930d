// Reading of the hardware configuration file, each value checked against its range as it is read.
#include "seqlib/config.h"

#include "seqlib/error_codes.h"
#include "install/install_path.h"
#include "profile/profile.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

SystemConfig seq_config;

namespace {

// The configuration file, read once per run; every key is looked up in it.
char cfg_text[PROFILE_MAX_BYTES];
long cfg_length = -1;  // -1: no file

// The longest event the 32-bit tick field holds at the hardware's event clock, microseconds.
double longest_event_us(int hardware_type)
{
    return static_cast<double>(INT32_MAX) / event_clock_mhz(hardware_type);
}

struct Value {
    char text[128];  // as the file gives it (or the default), for the message
};

Value look_up(const char *section, const char *key, const char *default_value)
{
    Value value;
    profile_lookup(cfg_text, cfg_length, section, key, default_value, value.text, sizeof value.text);
    return value;
}

// Error 15 naming the section, the key, the value as written (control characters shown as '?',
// so that the message stays one line) and the range.
void refuse(const char *section, const char *key, const Value &value, const char *range)
{
    char shown[sizeof value.text];
    size_t n = 0;
    for (; value.text[n] != '\0'; ++n) {
        const unsigned char c = static_cast<unsigned char>(value.text[n]);
        shown[n] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    shown[n] = '\0';
    seq_error_detail(SEQ_ERR_CONFIG_VALUE, "[%s] %s = %s (%s)", section, key, shown, range);
}

// An integer key: its leading decimal integer (0 when there is none), low to high.
int read_int(const char *section, const char *key, const char *default_value, long long low, long long high,
             const char *range)
{
    const Value value = look_up(section, key, default_value);
    const long long n = strtoll(value.text, nullptr, 10);  // saturates beyond the long long range
    if (n < low || n > high) {
        refuse(section, key, value, range);
        return 0;
    }
    return static_cast<int>(n);
}

int read_int(const char *section, const char *key, const char *default_value)
{
    return read_int(section, key, default_value, INT_MIN, INT_MAX, "-2147483648 to 2147483647");
}

// A real key: its leading decimal real (0 when there is none), finite and from low up to high
// (high itself only when high_included).
double read_real(const char *section, const char *key, const char *default_value, double low, double high,
                 bool high_included, const char *range)
{
    const Value value = look_up(section, key, default_value);
    const double x = strtod(value.text, nullptr);
    if (!(std::isfinite(x) && x >= low && (x < high || (high_included && x == high)))) {
        refuse(section, key, value, range);
        return 0;
    }
    return x;
}

// A mixer's intermediate frequency, MHz: its receiver tuning word holds 0 up to the receiver clock.
double read_mixer_frequency(const char *section, const char *default_value, int hardware_type)
{
    const double clock_mhz = receiver_clock_hz(hardware_type) / 1e6;
    char range[64];
    snprintf(range, sizeof range, "0 up to the receiver clock of %g MHz", clock_mhz);
    return read_real(section, "MixFreq", default_value, 0, clock_mhz, false, range);
}

// A mixer's amplitude: above 0 the mixer is in use and the value goes into an amplitude word.
int read_mixer_amplitude(const char *section, const char *default_value)
{
    return read_int(section, "MixAmp", default_value, 0, RF_AMPLITUDE_MAX, "0 to 1023");
}

}  // namespace

int event_clock_mhz(int hardware_type)
{
    return hardware_type == HARDWARE_SLOW_CLOCK ? binfile::value::kClockType2 : binfile::value::kClockStandard;
}

double transmitter_clock_hz(int hardware_type)
{
    return hardware_type == HARDWARE_SLOW_CLOCK ? binfile::value::kType2TransmitterClockHz
                                             : binfile::value::kTransmitterClockHz;
}

double receiver_clock_hz(int hardware_type)
{
    return hardware_type == HARDWARE_SLOW_CLOCK ? binfile::value::kType2ReceiverClockHz
                                             : binfile::value::kReceiverClockHz;
}

void config_reset()
{
    seq_config = SystemConfig{};
    seq_config.hardware_type = HARDWARE_STANDARD;
    seq_config.max_pulse_us = 1000;
    for (int line = 1; line <= 4; ++line) seq_config.rf_line[line] = line;
    seq_config.tx_enable_time = 5.0;
}

void read_system_cfg()
{
    // A file that cannot be read (or an unusable path) gives every key its default.
    char cfg_path[4096];
    cfg_length = -1;
    if (tessora_path("system", "system.cfg", cfg_path, sizeof cfg_path) == 0)
        cfg_length = profile_load(cfg_path, cfg_text, sizeof cfg_text);

    SystemConfig &c = seq_config;
    // Any type other than 2 and 3 is standard hardware.
    c.hardware_type = read_int("Hardware", "Type", "4");
    const int type = c.hardware_type;

    // maxpulse and TXE are event lengths: TXE is the length of an event of its own (at least the
    // shortest event, 0.2 us), and neither can be longer than the longest event. A maxpulse of 0
    // (also text that is no number) refuses every RF pulse.
    char range[96];
    const double longest_us = longest_event_us(type);
    snprintf(range, sizeof range, "0 to %lld us, the longest event", static_cast<long long>(longest_us));
    c.max_pulse_us = read_int("sequence", "maxpulse", "1000", 0, static_cast<long long>(longest_us), range);
    // The sequence programs build their control words from RF1: gate bit RF1 - 1 and enable bit
    // RF1 + 4, which only lines 1 to 4 have (bit 4 is the receiver gate).
    c.rf_line[1] = read_int("sequence", "RF1", "1", 1, RF_OUTPUT_LINES, "an RF output line, 1 to 4");
    c.rf_line[2] = read_int("sequence", "RF2", "2", 1, RF_OUTPUT_LINES, "an RF output line, 1 to 4");
    c.rf_line[3] = read_int("sequence", "RF3", "3", 1, RF_OUTPUT_LINES, "an RF output line, 1 to 4");
    c.rf_line[4] = read_int("sequence", "RF4", "4", 1, RF_OUTPUT_LINES, "an RF output line, 1 to 4");
    snprintf(range, sizeof range, "0.2 to %.11g us, an event", longest_us);
    c.tx_enable_time = read_real("sequence", "TXE", "5", 0.2, longest_us, true, range);

    // Shims are checked against their limits at start-up (error 15, set_shims); a limit is a
    // magnitude.
    c.shim[0] = read_int("Gradients", "ShimX", "0");
    c.shim[1] = read_int("Gradients", "ShimY", "0");
    c.shim[2] = read_int("Gradients", "ShimZ", "0");
    c.shim_max[0] = read_int("Gradients", "ShimXMax", "0", 0, INT_MAX, "0 to 2147483647");
    c.shim_max[1] = read_int("Gradients", "ShimYMax", "0", 0, INT_MAX, "0 to 2147483647");
    c.shim_max[2] = read_int("Gradients", "ShimZMax", "0", 0, INT_MAX, "0 to 2147483647");
    const double huge = HUGE_VAL;
    c.strength[0] = read_real("Gradients", "StrengthX", "0", -huge, huge, false, "a finite number");
    c.strength[1] = read_real("Gradients", "StrengthY", "0", -huge, huge, false, "a finite number");
    c.strength[2] = read_real("Gradients", "StrengthZ", "0", -huge, huge, false, "a finite number");

    if (type == HARDWARE_FOUR_CHANNEL) {
        static const char *const kMixLineDefaults[] = {"", "5", "6", "7", "8"};
        for (int ch = 1; ch <= 4; ++ch) {
            char section[8];
            char number[4];
            snprintf(section, sizeof section, "Chan%d", ch);
            snprintf(number, sizeof number, "%d", ch);
            ChannelConfig &chan = c.channel[ch];
            chan.tx_line =
                read_int(section, "TX", number, 1, TRANSMITTER_LINES, "a transmitter line, 1 to 10");
            chan.receiver = read_int(section, "Rec", number, 0, RECEIVERS_MAX, "a receiver, 0 to 4");
            // The mixer oscillator is tuned: a line with a tuning word.
            chan.mix_line = read_int(section, "MixLine", kMixLineDefaults[ch], 1, TUNED_TRANSMITTER_LINES,
                                     "a transmitter line with a tuning word, 1 to 9");
            chan.mix_amplitude = read_mixer_amplitude(section, "0");
            chan.mix_freq_mhz = read_mixer_frequency(section, "3.5", type);
        }
    } else {
        c.mix_amplitude = read_mixer_amplitude("Hardware", type == HARDWARE_SLOW_CLOCK ? "1023" : "0");
        c.mix_freq_mhz = read_mixer_frequency("Hardware", "0", type);
    }
}
