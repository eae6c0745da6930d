/* The hardware configuration, read once at start-up from "system/system.cfg" under the
 * installation folder.
 *
 * It tells which pulse-programmer hardware is present (type 2: 40 ticks per microsecond and slower
 * DDS clocks; type 3: four-channel hardware; anything else, 4 by default: standard hardware), the
 * output lines of the RF channels, the longest allowed RF pulse, the transmitter-enable lead, the
 * shims and, on type 3, each channel's transmitter, receiver and mixer. A missing file or key
 * gives the defaults below, so the programs then run for standard hardware.
 *
 * Sequence programs read rf_line[1] and tx_enable_time directly; everything else is used inside
 * the library.
 */
#ifndef SEQLIB_CONFIG_H
#define SEQLIB_CONFIG_H

#include "binfile/layout.h"

// Hardware types with their own behaviour; the type is also written into the program (word 4008).
// Type 2: 40 ticks per microsecond, 160/40 MHz DDS clocks. Type 3: channel sections, control-word
// translation.
constexpr int HARDWARE_SLOW_CLOCK = binfile::value::kHardwareType2;
constexpr int HARDWARE_FOUR_CHANNEL = binfile::value::kHardwareFourChannel;
constexpr int HARDWARE_STANDARD = binfile::value::kHardwareStandard;

constexpr int RF_OUTPUT_LINES = 4;          // RF gate and transmitter enable in the control word
constexpr int TRANSMITTER_LINES = 10;       // four-channel hardware: lines 1 to 10 (gates of 5 to 10)
constexpr int TUNED_TRANSMITTER_LINES = 9;  // four-channel lines with a tuning word: 1 to 9
constexpr int RECEIVERS_MAX = 4;            // four-channel receivers 0 to 4
constexpr int RF_AMPLITUDE_MAX = 1023;      // largest RF (and mixer) amplitude word

// The clocks of a hardware type: the event clock in ticks per microsecond, the DDS clocks in Hz.
int event_clock_mhz(int hardware_type);
double transmitter_clock_hz(int hardware_type);
double receiver_clock_hz(int hardware_type);

// One channel section "Chan1" to "Chan4" (type 3 only).
struct ChannelConfig {
    int tx_line;          // "TX": transmitter line 1 to 10
    int receiver;         // "Rec": receiver 0 to 4
    int mix_line;         // "MixLine": transmitter line of the channel's mixer oscillator
    int mix_amplitude;    // "MixAmp": above 0 the channel's mixer is in use
    double mix_freq_mhz;  // "MixFreq": mixer intermediate frequency, MHz
};

struct SystemConfig {
    int hardware_type;         // "Hardware" "Type"
    int max_pulse_us;          // "sequence" "maxpulse": longest RF gate, microseconds
    int rf_line[5];            // "RF1" to "RF4" in rf_line[1] to rf_line[4]: output line of RF channel
    double tx_enable_time;     // "TXE": transmitter-enable lead before a pulse, microseconds
    int shim[3];               // "ShimX", "ShimY", "ShimZ"
    int shim_max[3];           // "ShimXMax", "ShimYMax", "ShimZMax": largest allowed magnitudes
    double strength[3];        // "StrengthX/Y/Z": kept, not used by the library
    int mix_amplitude;         // "Hardware" "MixAmp": above 0 the receiver mixer is in use
    double mix_freq_mhz;       // "Hardware" "MixFreq": mixer intermediate frequency, MHz
    ChannelConfig channel[5];  // "Chan1" to "Chan4" in channel[1] to channel[4] (type 3)
};

extern SystemConfig seq_config;

// Sets the record to the values it holds before the file is read (type 4, the key defaults,
// channel records and mixer fields 0).
void config_reset();

/* Reads "system/system.cfg" into seq_config (called once by seq_init). Every value is checked as
 * it is read against what the hardware can take (an RF line among the four output lines, a lead
 * time that is an event, an amplitude the amplitude word holds, a mixer frequency below the
 * receiver clock, ...); a value outside its range is error 15, the configuration's error, naming
 * the section, the key, the value as written and the range. Text that is not a number reads as
 * 0, as the initialisation-file rules have it. */
void read_system_cfg();

#endif
