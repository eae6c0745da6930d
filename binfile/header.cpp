/* Decoding the header words of the image into named values in physical units. */
#include "binfile/header.h"

#include <cmath>

namespace binfile {

namespace {

NamedWord named(const CompiledFile &file, const std::string &name, int n)
{
    // The word is read signed, and value starts as the same number; callers overwrite value for
    // gain codes and loop counts.
    const int32_t raw = file.signed_at(n);
    return {name, n, raw, static_cast<double>(raw)};
}

void add_frequency(std::vector<NamedWord> &out, const CompiledFile &file, const std::string &name, int n,
                   double clock_hz, int bits)
{
    // A tuning word of 0 adds no entry, so the frequency lists hold only the lines and receivers
    // that are set; raw keeps the unsigned word.
    const uint32_t w = file.at(n);
    if (w != 0) out.push_back({name, n, w, tuning_word_mhz(w, clock_hz, bits)});
}

void decode_rf(const CompiledFile &file, Header &h)
{
    // Four-channel hardware reads 9 transmitter lines and 5 receivers from their per-line words.
    // It lists amplitudes and gains only when they are not 0, then returns so the four-line layout
    // below is not added as well.
    if (h.hardware_type == value::kHardwareFourChannel) {
        for (int line = 1; line <= kType3TransmitterLines; ++line) {
            const int w = kType3TransmitterWords[line - 1];
            const std::string name = "transmitter line " + std::to_string(line);
            add_frequency(h.transmitter_frequencies, file, name, w, h.transmitter_clock_hz,
                          value::kTransmitterTuningBits);
            const int amplitude = w + kType3AmplitudeOffset;
            if (file.at(amplitude) != 0) h.rf_amplitudes.push_back(named(file, name, amplitude));
        }
        for (int receiver = 0; receiver < kType3Receivers; ++receiver) {
            add_frequency(h.receiver_frequencies, file, "receiver " + std::to_string(receiver),
                          kType3ReceiverWords[receiver], h.receiver_clock_hz, value::kReceiverTuningBits);
            const int g = word::kReceiverGainBase + receiver;
            if (file.at(g) != 0) {
                NamedWord gain = named(file, "receiver " + std::to_string(receiver), g);
                gain.value = file.at(g) & value::kGainCodeMask;
                h.gain_codes.push_back(gain);
            }
        }
        return;
    }
    for (int line = 1; line <= 4; ++line) {
        const std::string name = line == 4 ? "line 4 (or mixer)" : "line " + std::to_string(line);
        add_frequency(h.transmitter_frequencies, file, name, word::kTransmitterTuningBase + line,
                      h.transmitter_clock_hz, value::kTransmitterTuningBits);
        h.rf_amplitudes.push_back(named(file,
                                        line == 4 ? "line 4 (or mixer)" : "line " + std::to_string(line),
                                        word::kRfAmplitudeBase + line));
    }
    add_frequency(h.receiver_frequencies, file, "receiver (rows 1, 2, 4)", word::kReceiverTuning,
                  h.receiver_clock_hz, value::kReceiverTuningBits);
    add_frequency(h.receiver_frequencies, file, "receiver (row 3)", word::kReceiverTuningRow3,
                  h.receiver_clock_hz, value::kReceiverTuningBits);
    for (int row = 1; row <= 4; ++row) {
        const int g = word::kReceiverGainBase + row;
        NamedWord gain = named(file, "row " + std::to_string(row), g);
        // The mask drops the 0x10000 flag, so a stored 0x10023 gives a code of 35; all four rows,
        // words 80 to 83, are listed.
        gain.value = file.at(g) & value::kGainCodeMask;
        h.gain_codes.push_back(gain);
    }
}

void decode_filter_and_loops(const CompiledFile &file, Header &h)
{
    using namespace word;
    const int decimation[] = {kDecimation1, kDecimation2, kDecimation3, kDecimation4};
    const int drop[] = {kDropPoints1, kDropPoints2, kDropPoints3, kDropPoints4};
    const int control[] = {kFilterControl1, kFilterControl2, kFilterControl3, kFilterControl4};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "filter " + std::to_string(i + 1);
        // Filter words are kept as stored, still in their minus-one form.
        h.decimation_words.push_back(named(file, name, decimation[i]));
        h.drop_point_words.push_back(named(file, name, drop[i]));
        h.filter_control_words.push_back(named(file, name, control[i]));
    }
    for (int slot = 0; slot < kLoopSlots; ++slot) {
        NamedWord count = named(file, "slot " + std::to_string(slot), loop_slot_count_word(slot));
        // Count words hold passes - 1, so a stored 9 shows as 10 passes.
        count.value = static_cast<double>(count.raw + 1);
        h.loop_counts.push_back(count);
    }
    h.shims = {named(file, "X", kShimX), named(file, "Y", kShimY), named(file, "Z", kShimZ)};
}

void decode_phase_lists(const CompiledFile &file, const EventTable &table, Header &h)
{
    for (int n = 1; n <= value::kPhaseLists; ++n) {
        PhaseList list;
        list.list = n;
        // list_length is indexed by list number 1 to 6, and its slot 0 is not used.
        list.length = table.list_length[static_cast<std::size_t>(n)];
        const int low = word::kPhaseListBase + 2 * n;
        // List n's step word is words 478 + 2n (low) and 479 + 2n (high), so list 1 reads words
        // 480 and 481.
        list.step_word = static_cast<uint64_t>(file.at(low)) | static_cast<uint64_t>(file.at(low + 1)) << 32;
        for (int i = 0; i < list.length; ++i)
            list.steps += static_cast<char>('0' + ((list.step_word >> (2 * i)) & 3));
        h.phase_lists.push_back(list);
    }
}

}  // namespace

double tuning_word_mhz(uint32_t tuning_word, double clock_hz, int bits)
{
    // For 32 bits the full scale is 2^32 - 1, so a tuning word of 2^31 at a 400 MHz clock gives
    // about 200 MHz.
    const double full = std::ldexp(1.0, bits) - 1.0;
    return static_cast<double>(tuning_word) * clock_hz / full / 1e6;
}

Header decode_header(const CompiledFile &file, const EventTable &table)
{
    Header h;
    h.hardware_type = file.hardware_type();
    h.clock_ticks_per_us = file.clock_ticks_per_us();
    // Only type 2 changes the DDS clocks; every other type keeps the Header defaults of 400 and
    // 100 MHz.
    if (h.hardware_type == value::kHardwareType2) {
        h.transmitter_clock_hz = value::kType2TransmitterClockHz;
        h.receiver_clock_hz = value::kType2ReceiverClockHz;
    }
    h.scans = file.signed_at(word::kScans);
    h.dummy_scans = file.signed_at(word::kDummyScans);
    h.data_points = file.signed_at(word::kDataPoints);
    h.dwell_us = file.double_at(word::kDwellLow);
    // The spectral width is set only for a finite dwell above 0, and otherwise stays 0. The
    // acquisition time below is computed in every case.
    if (std::isfinite(h.dwell_us) && h.dwell_us > 0) h.spectral_width_hz = 1e6 / h.dwell_us;
    h.acquisition_time_us = h.dwell_us * h.data_points;
    // decode_rf reads hardware_type and both clocks, so these must be set before it runs.
    decode_rf(file, h);
    decode_filter_and_loops(file, h);
    h.points_per_scan = file.signed_at(word::kPointsPerScan);
    h.transfer_divider = file.signed_at(word::kTransferDivider);
    h.accumulate_word = file.at(word::kAccumulate);
    h.reference_cell = file.signed_at(word::kReferenceCell);
    h.reference_value = static_cast<uint64_t>(file.at(word::kReferenceValueLow)) |
                        static_cast<uint64_t>(file.at(word::kReferenceValueLow + 1)) << 32;
    h.table_words = file.signed_at(word::kTableWordCount);
    h.channel_mask = file.at(word::kChannelMask);
    h.force_setting = file.signed_at(word::kForceSetting);
    // Only the exact value 12000 counts as the long-loop mark.
    h.long_loops = file.signed_at(word::kLongLoopMark) == static_cast<int32_t>(value::kLongLoopMark);
    // scan_start is the index of the trigger point the scan loop returns to; its opcode tells
    // whether the program waits for a trigger.
    const Event &trigger = table.events[table.scan_start];
    h.trigger_cell = trigger.cell;
    h.waits_for_trigger = trigger.op.kind == OpKind::WaitTrigger;
    // The first data transfer after the trigger point names the receiver channel: 0x4000 << (G - 1).
    for (std::size_t i = table.scan_start; i < table.events.size(); ++i) {
        const Event &e = table.events[i];
        if (e.op.kind == OpKind::DataTransfer) {
            // After the shift, bit G - 1 stands for channel G. An argument of 0x8000 gives bit 1,
            // so channel 2. The lowest set bit of the four wins, and with none set,
            // receiver_channel stays 0. The outer break stops at the first transfer either way.
            const uint32_t channel_bits = e.argument >> value::kTransferChannelShift;
            for (int g = 1; g <= 4; ++g) {
                if (channel_bits & (1u << (g - 1))) {
                    h.receiver_channel = g;
                    break;
                }
            }
            break;
        }
    }
    // Phase lists come last; they need the list lengths that the event table collected from the
    // length events.
    decode_phase_lists(file, table, h);
    return h;
}

}  // namespace binfile
