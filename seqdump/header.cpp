/* Decoding the header words of the image into named values in physical units. */
#include "header.h"

#include <cmath>

namespace seqdump {

namespace {

// Four-channel hardware keeps channel settings in words chosen per transmitter line and receiver.
constexpr int kType3TransmitterWords[] = {6, 7, 8, 9, 44, 46, 56, 58, 68};  // lines 1 to 9
// Indexed by receiver number 0 to 4; each receiver's gain code is kept separately, in word 79 plus
// that number.
constexpr int kType3ReceiverWords[] = {70, 28, 22, 92, 96};                 // receivers 0 to 4

// Pairs a word with its label and starts value as the signed word itself; callers that need the
// low half or a count overwrite value afterwards.
NamedWord named(const ProgramFile &file, const std::string &name, int n)
{
    const int32_t raw = file.signed_at(n);
    return {name, n, raw, static_cast<double>(raw)};
}

// Adds an entry only for a non-zero tuning word, so unset lines leave no entry at all. For
// example, 0x80000000 at a 160 MHz clock over 32 bits gives about 80 MHz.
void add_frequency(std::vector<NamedWord> &out, const ProgramFile &file, const std::string &name, int n,
                   double clock_hz, int bits)
{
    const uint32_t w = file.at(n);
    if (w != 0) out.push_back({name, n, w, tuning_word_mhz(w, clock_hz, bits)});
}

void decode_rf(const ProgramFile &file, Header &h)
{
    if (h.hardware_type == 3) {
        for (int line = 1; line <= 9; ++line) {
            const int w = kType3TransmitterWords[line - 1];
            const std::string name = "transmitter line " + std::to_string(line);
            add_frequency(h.transmitter_frequencies, file, name, w, h.transmitter_clock_hz, 32);
            if (file.at(w + 8) != 0) h.rf_amplitudes.push_back(named(file, name, w + 8));
        }
        for (int receiver = 0; receiver <= 4; ++receiver) {
            add_frequency(h.receiver_frequencies, file, "receiver " + std::to_string(receiver),
                          kType3ReceiverWords[receiver], h.receiver_clock_hz, 30);
            const int g = 79 + receiver;
            if (file.at(g) != 0) {
                NamedWord gain = named(file, "receiver " + std::to_string(receiver), g);
                // Only the low 16 bits are the gain code; raw keeps the whole signed word.
                gain.value = file.at(g) & 0xFFFF;
                h.gain_codes.push_back(gain);
            }
        }
        return;
    }
    // Other hardware has four lines at words 6 to 9, with amplitudes at 14 to 17. Amplitudes and
    // the four gain rows (words 80 to 83) are listed even when zero; frequencies are listed only
    // when set.
    for (int line = 1; line <= 4; ++line) {
        const std::string name = line == 4 ? "line 4 (or mixer)" : "line " + std::to_string(line);
        add_frequency(h.transmitter_frequencies, file, name, 5 + line, h.transmitter_clock_hz, 32);
        h.rf_amplitudes.push_back(
            named(file, line == 4 ? "line 4 (or mixer)" : "line " + std::to_string(line), 13 + line));
    }
    add_frequency(h.receiver_frequencies, file, "receiver (rows 1, 2, 4)", 28, h.receiver_clock_hz, 30);
    add_frequency(h.receiver_frequencies, file, "receiver (row 3)", 92, h.receiver_clock_hz, 30);
    for (int row = 1; row <= 4; ++row) {
        NamedWord gain = named(file, "row " + std::to_string(row), 79 + row);
        gain.value = file.at(79 + row) & 0xFFFF;
        h.gain_codes.push_back(gain);
    }
}

void decode_filter_and_loops(const ProgramFile &file, Header &h)
{
    const int decimation[] = {26, 91, 95, 99}, drop[] = {25, 90, 94, 98}, control[] = {84, 85, 86, 87};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "filter " + std::to_string(i + 1);
        h.decimation_words.push_back(named(file, name, decimation[i]));
        h.drop_point_words.push_back(named(file, name, drop[i]));
        h.filter_control_words.push_back(named(file, name, control[i]));
    }
    for (int slot = 0; slot <= 5; ++slot) {
        NamedWord count = named(file, "slot " + std::to_string(slot), loop_slot_count_word(slot));
        // The count word holds one less than the value shown, so a raw 9 gives 10.
        count.value = static_cast<double>(count.raw + 1);
        h.loop_counts.push_back(count);
    }
    h.shims = {named(file, "X", 103), named(file, "Y", 104), named(file, "Z", 105)};
}

void decode_phase_lists(const ProgramFile &file, const EventTable &table, Header &h)
{
    for (int n = 1; n <= 6; ++n) {
        PhaseList list;
        list.list = n;
        list.length = table.list_length[static_cast<std::size_t>(n)];
        // A 64-bit step word is split over two 32-bit words, low first: list 1 uses words 480 and
        // 481, and list 6 uses 490 and 491.
        const int low = 478 + 2 * n;
        list.step_word = static_cast<uint64_t>(file.at(low)) | static_cast<uint64_t>(file.at(low + 1)) << 32;
        // Each step is two bits, with the first step lowest. The length comes from the event
        // table, so step word 14 with length 2 gives "23".
        for (int i = 0; i < list.length; ++i)
            list.steps += static_cast<char>('0' + ((list.step_word >> (2 * i)) & 3));
        h.phase_lists.push_back(list);
    }
}

}  // namespace

double tuning_word_mhz(uint32_t tuning_word, double clock_hz, int bits)
{
    // Divides by the largest value the register holds, 2^bits - 1, so a full-scale word gives the
    // whole clock frequency.
    const double full = std::ldexp(1.0, bits) - 1.0;
    return static_cast<double>(tuning_word) * clock_hz / full / 1e6;
}

Header decode_header(const ProgramFile &file, const EventTable &table)
{
    Header h;
    // Hardware type and clocks are set before decode_rf, because it converts tuning words with
    // them. Only type 2 sets the clocks here; other types keep the Header defaults.
    h.hardware_type = file.hardware_type();
    h.clock_ticks_per_us = file.clock_ticks_per_us();
    if (h.hardware_type == 2) {
        h.transmitter_clock_hz = 160e6;
        h.receiver_clock_hz = 40e6;
    }
    h.scans = file.signed_at(word::kScans);
    h.dummy_scans = file.signed_at(word::kDummyScans);
    h.data_points = file.signed_at(word::kDataPoints);
    h.dwell_us = file.double_at(word::kDwellLow);
    // Spectral width stays at its default unless the dwell is finite and positive; a 10 us dwell
    // gives 100000 Hz.
    if (std::isfinite(h.dwell_us) && h.dwell_us > 0) h.spectral_width_hz = 1e6 / h.dwell_us;
    h.acquisition_time_us = h.dwell_us * h.data_points;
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
    h.long_loops = file.signed_at(word::kLongLoopMark) == 12000;
    // The trigger point is the event at the scan loop's start; whether it waits comes from that
    // event's opcode kind.
    const Event &trigger = table.events[table.scan_start];
    h.trigger_cell = trigger.cell;
    h.waits_for_trigger = trigger.op.kind == OpKind::WaitTrigger;
    // The first data transfer after the trigger point names the receiver channel: 0x4000 << (G - 1).
    for (std::size_t i = table.scan_start; i < table.events.size(); ++i) {
        const Event &e = table.events[i];
        if (e.op.kind == OpKind::DataTransfer) {
            // Bits 14 and up hold one bit per channel, and the lowest set bit among the first four
            // wins: 0x8000 gives channel 2. A transfer with none of these bits set leaves
            // receiver_channel as it was.
            const uint32_t channel_bits = e.argument >> 14;
            for (int g = 1; g <= 4; ++g) {
                if (channel_bits & (1u << (g - 1))) {
                    h.receiver_channel = g;
                    break;
                }
            }
            // Stops after the first transfer, even when that transfer named no channel.
            break;
        }
    }
    decode_phase_lists(file, table, h);
    return h;
}

}  // namespace seqdump
