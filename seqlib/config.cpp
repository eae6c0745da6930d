// Reading of the hardware configuration file.
#include "config.h"

#include "install_path.h"
#include "profile.h"

#include <cstdio>
#include <cstdlib>

SystemConfig seq_config;

namespace {

// The configuration file, read once per run; every key is looked up in it.
char cfg_text[PROFILE_MAX_BYTES];
long cfg_length = -1;  // -1: no file

int read_int(const char *section, const char *key, const char *default_value)
{
    char value[128];
    profile_lookup(cfg_text, cfg_length, section, key, default_value, value, sizeof value);
    long n = strtol(value, nullptr, 10);
    if (n > 2147483647L) return 2147483647;
    if (n < -2147483647L - 1) return -2147483647 - 1;
    return static_cast<int>(n);
}

double read_real(const char *section, const char *key, const char *default_value)
{
    char value[128];
    profile_lookup(cfg_text, cfg_length, section, key, default_value, value, sizeof value);
    return strtod(value, nullptr);
}

}  // namespace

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
    c.hardware_type = read_int("Hardware", "Type", "4");

    c.max_pulse_us = read_int("sequence", "maxpulse", "1000");
    c.rf_line[1] = read_int("sequence", "RF1", "1");
    c.rf_line[2] = read_int("sequence", "RF2", "2");
    c.rf_line[3] = read_int("sequence", "RF3", "3");
    c.rf_line[4] = read_int("sequence", "RF4", "4");
    c.tx_enable_time = read_real("sequence", "TXE", "5");

    c.shim[0] = read_int("Gradients", "ShimX", "0");
    c.shim[1] = read_int("Gradients", "ShimY", "0");
    c.shim[2] = read_int("Gradients", "ShimZ", "0");
    c.shim_max[0] = read_int("Gradients", "ShimXMax", "0");
    c.shim_max[1] = read_int("Gradients", "ShimYMax", "0");
    c.shim_max[2] = read_int("Gradients", "ShimZMax", "0");
    c.strength[0] = read_real("Gradients", "StrengthX", "0");
    c.strength[1] = read_real("Gradients", "StrengthY", "0");
    c.strength[2] = read_real("Gradients", "StrengthZ", "0");

    if (c.hardware_type == HARDWARE_FOUR_CHANNEL) {
        static const char *const kMixLineDefaults[] = {"", "5", "6", "7", "8"};
        for (int ch = 1; ch <= 4; ++ch) {
            char section[8];
            char number[4];
            snprintf(section, sizeof section, "Chan%d", ch);
            snprintf(number, sizeof number, "%d", ch);
            ChannelConfig &chan = c.channel[ch];
            chan.tx_line = read_int(section, "TX", number);
            chan.receiver = read_int(section, "Rec", number);
            chan.mix_line = read_int(section, "MixLine", kMixLineDefaults[ch]);
            chan.mix_amplitude = read_int(section, "MixAmp", "0");
            chan.mix_freq_mhz = read_real(section, "MixFreq", "3.5");
        }
    } else if (c.hardware_type == HARDWARE_SLOW_CLOCK) {
        c.mix_amplitude = read_int("Hardware", "MixAmp", "1023");
        c.mix_freq_mhz = read_real("Hardware", "MixFreq", "0");
    } else {
        c.mix_amplitude = read_int("Hardware", "MixAmp", "0");
        c.mix_freq_mhz = read_real("Hardware", "MixFreq", "0");
    }
}
