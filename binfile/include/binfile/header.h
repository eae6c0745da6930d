/* The header words of a compiled program that matter to a user, named and in physical units:
 * scans, data points, frequencies recovered from the DDS tuning words, RF amplitudes, gain codes,
 * filter words, loop counts, data transfer, dwell time, clocks, phase lists and table memory. */
#ifndef BINFILE_HEADER_H
#define BINFILE_HEADER_H

#include "binfile/compiled_file.h"
#include "binfile/event_table.h"
#include "binfile/layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace binfile {

// One header word shown under a name, with its value in the unit the name says.
struct NamedWord {
    std::string name;
    int word = 0;
    int64_t raw = 0;     // the word as stored (signed)
    double value = 0.0;  // the value in physical units (MHz for frequencies, else the count or code)
};

struct PhaseList {
    int list = 0;            // 1 to 6
    int length = 0;          // from the list's length event; 0 when the program never uses the list
    uint64_t step_word = 0;  // words 478 + 2n (low) and 479 + 2n (high)
    std::string steps;       // the phase values 0 to 3 as digits, one per step
};

struct Header {
    int hardware_type = 4;
    int clock_ticks_per_us = 100;
    double transmitter_clock_hz = value::kTransmitterClockHz;
    double receiver_clock_hz = value::kReceiverClockHz;
    int32_t scans = 0;                               // NS of the first scan loop (word 27)
    int32_t dummy_scans = 0;                         // word 39
    int32_t data_points = 0;                         // SI (word 19)
    double dwell_us = 0.0;                           // words 4004, 4005
    double spectral_width_hz = 0.0;                  // 1 / dwell
    double acquisition_time_us = 0.0;                // SI x dwell
    std::vector<NamedWord> transmitter_frequencies;  // MHz, from 32-bit tuning words
    std::vector<NamedWord> receiver_frequencies;     // MHz, from 30-bit tuning words
    std::vector<NamedWord> rf_amplitudes;
    std::vector<NamedWord> gain_codes;        // value = code without the 0x10000 flag
    std::vector<NamedWord> decimation_words;  // CIC - 1
    std::vector<NamedWord> drop_point_words;  // DropPoints - 1
    std::vector<NamedWord> filter_control_words;
    std::vector<NamedWord> loop_counts;  // value = passes (word + 1)
    std::vector<NamedWord> shims;
    int32_t points_per_scan = 0;     // word 88
    int32_t transfer_divider = 0;    // word 4095
    uint32_t accumulate_word = 0;    // word 101: 1 << (receiver channel - 1) when accumulating
    int receiver_channel = 0;        // from the data transfer event; 0 when there is none
    int32_t reference_cell = -1;     // word 4002
    uint64_t reference_value = 0;    // words 4006, 4007
    int32_t table_words = 0;         // word 4000
    uint32_t channel_mask = 0;       // word 4009
    int32_t force_setting = 0;       // word 4094
    bool long_loops = false;         // word 4001 = 12000: loop slot 4 or 5 in use
    bool waits_for_trigger = false;  // the trigger point carries opcode 107
    int trigger_cell = 0;
    std::vector<PhaseList> phase_lists;  // lists 1 to 6
};

Header decode_header(const CompiledFile &file, const EventTable &table);

// Frequency in MHz of a tuning word: word x clock / (2^bits - 1).
double tuning_word_mhz(uint32_t tuning_word, double clock_hz, int bits);

}  // namespace binfile

#endif
