/* A small test-side writer of compiled program files. It lays out the 4096-word image and the
 * table blocks word by word, with its own arithmetic and constants, so that the reader under test
 * is checked against an independent picture of the format.
 *
 * Events follow the frame every sequence program gets: prologue with the trigger point, the
 * program's events, the first scan-loop end with its data set-up and list lengths, and the
 * epilogue. Durations are given in microseconds and turned into ticks as the library does.
 */
#ifndef BINFILE_TESTS_PROGRAM_BUILDER_H
#define BINFILE_TESTS_PROGRAM_BUILDER_H

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace binfile_test {

struct GradientAxisSpec {
    uint32_t opcode;   // 141, 143, 144 (amplitude) or 180, 181, 182 (line select)
    int32_t argument;  // amplitude or 1 << line
};

class ProgramBuilder {
public:
    explicit ProgramBuilder(int hardware_type = 4)
        : type_(hardware_type), clock_(hardware_type == 2 ? 40 : 100)
    {
        w_.fill(0);
        set(0, 0x01020801);
        set(1, 256);
        set(2, 240);
        set(4, 2400000);
        set(25, 1);
        set(26, 49);
        set(91, 49);
        set_signed(4002, -1);
    }

    int clock() const { return clock_; }
    int last_cell() const { return cell_; }
    int next_cell() const { return cell_ + 2; }

    void set(int word, uint32_t value) { w_[static_cast<std::size_t>(word)] = value; }
    void set_signed(int word, int32_t value) { set(word, static_cast<uint32_t>(value)); }
    uint32_t get(int word) const { return w_[static_cast<std::size_t>(word)]; }
    void set_double(int low_word, double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        set(low_word, static_cast<uint32_t>(bits));
        set(low_word + 1, static_cast<uint32_t>(bits >> 32));
    }

    // An event whose ticks are the duration rounded to the nearest tick; returns its cell.
    int event(double us, uint32_t control, uint32_t opcode = 1, uint32_t argument = 0)
    {
        return raw_event(control, opcode, static_cast<int32_t>(std::lround(us * clock_)), argument);
    }
    int raw_event(uint32_t control, uint32_t opcode, int32_t ticks, uint32_t argument)
    {
        cell_ += 2;
        const int w = 2 * cell_;
        set(w, control);
        set(w + 1, opcode);
        set_signed(w + 2, ticks);
        set(w + 3, argument);
        if (reference_ < 0 && (control & 1)) {
            reference_ = cell_ + 2;
            set_signed(4002, reference_);
        }
        return cell_;
    }

    // The acquisition event: receiver gate added, ticks truncated, argument 4 for channel 1.
    int acquisition(double lead_us, double aq_us, uint32_t control = 0, uint32_t argument = 4)
    {
        return raw_event(control | 16, 1, static_cast<int32_t>((lead_us + aq_us) * clock_), argument);
    }

    // Prologue; returns the trigger cell.
    int prologue(bool wait_for_trigger = false)
    {
        event(25000, 0, 66);
        event(4, 0, 81);
        event(50000, 0, 44);
        event(100, 0, 178);
        trigger_ = event(1, 0, wait_for_trigger ? 107 : 1);
        event(2500, 0, 65);
        event(50, 0, 103);
        event(50, 0, 104);
        return trigger_;
    }

    // Settings words of a program: SI, scans, dummy scans, filter, frequency 20 MHz, amplitude, gain.
    void settings(int scans, int dummy_scans, int points, double dwell_us)
    {
        for (int w : {19, 24, 89, 100}) set_signed(w, points);
        set_signed(27, scans);
        set_signed(39, dummy_scans);
        for (int w : {26, 91, 95, 99}) set(w, 49);
        for (int w : {84, 85, 86, 87}) set(w, 3);
        for (int w : {25, 90, 94, 98}) set(w, 7);
        set(6, 214748364);   // 20 MHz on line 1 from a 400 MHz clock (2^32 - 1 steps)
        set(28, 214748364);  // 20 MHz on the receiver from a 100 MHz clock (2^30 - 1 steps)
        for (int w : {14, 15, 16, 17}) set(w, 700);
        for (int w : {80, 81, 82, 83}) set(w, 0x10000 | 150);
        set_double(4004, dwell_us);
    }

    void phase_list(int n, const std::string &digits)
    {
        uint64_t word = 0;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (digits[i] >= '0' && digits[i] <= '3')
                word |= static_cast<uint64_t>(digits[i] - '0') << (2 * i);
        }
        set(478 + 2 * n, static_cast<uint32_t>(word));
        set(479 + 2 * n, static_cast<uint32_t>(word >> 32));
        lengths_[static_cast<std::size_t>(n)] = static_cast<int>(digits.size());
    }

    // Counted loop: the body is what lies between loop_begin and the event that loop_end marks.
    int loop_begin() const { return next_cell(); }
    uint32_t loop_opcode(int slot) const
    {
        static const uint32_t opcodes[] = {4, 8, 16, 32, 191, 192};
        return opcodes[slot];
    }
    void loop_count(int slot, int count)
    {
        static const int words[] = {30, 31, 32, 33, 106, 107};
        set_signed(words[slot], count - 1);
    }

    // A gradient pulse as the library lays it out: one 0.5 us set-up event per axis, the table
    // address, the row count with the remainder, and the playback event of n ticks per row.
    int gradient_pulse(double t_us, const std::vector<GradientAxisSpec> &axes,
                       const std::vector<std::array<int32_t, 3>> &rows)
    {
        const auto address = static_cast<uint32_t>(table_.size());
        for (const auto &row : rows) table_.insert(table_.end(), row.begin(), row.end());
        for (const auto &axis : axes) event(0.5, 0, axis.opcode, static_cast<uint32_t>(axis.argument));
        const double s = 0.5 * static_cast<double>(axes.size());
        const auto r_count = static_cast<int64_t>(rows.size());
        const auto n = static_cast<int64_t>((t_us - s - 9.5) * clock_ / static_cast<double>(r_count));
        const double remainder = (t_us - s - 9.5) - static_cast<double>(n * r_count) / clock_;
        event(5.5, 0, 139, address);
        event(4 + remainder, 0, 140, static_cast<uint32_t>(r_count));
        return raw_event(0x20000, 1, static_cast<int32_t>(n), 0);
    }

    std::vector<int32_t> &table() { return table_; }

    // The first scan-loop end: data set-up, transfer, list lengths, the closing event.
    int scan_loop_end(int points_per_scan, int divider = 1, double t_us = 50000)
    {
        event(50, 0, 103, 0);
        event(25000, 0, 131072, 0x4000u | static_cast<uint32_t>(divider));
        int k = 0;
        for (int n = 1; n <= 6; ++n) {
            if (lengths_[static_cast<std::size_t>(n)] > 0) {
                event(10, 0, 66 + static_cast<uint32_t>(n),
                      static_cast<uint32_t>(lengths_[static_cast<std::size_t>(n)] - 1));
                ++k;
            }
        }
        set_signed(88, points_per_scan);
        set_signed(4095, divider);
        set_signed(4008, type_);
        return event(t_us - (27651 + 10.0 * k), 0, 2, static_cast<uint32_t>(trigger_));
    }

    // The epilogue of a program without accumulation, and the header words seq_end fills.
    void epilogue()
    {
        const int e = event(50000, 0);
        for (double length : {25000.0, 75000.0}) {
            for (uint32_t a : {0u, 2072u, 4144u, 6216u}) {
                event(100, 0, 103, a);
                event(length, 0, 131072, 0x4001);
            }
        }
        event(1000, 0, 28, static_cast<uint32_t>(e));
        event(10000, 0, 16384);
        set(21, 2072);
        set(102, 10000000);
        set(3072, 0x10061504);
        set_signed(4003, clock_);
        set(4009, 1);
    }

    std::vector<uint8_t> bytes() const
    {
        std::array<uint32_t, 4096> image = w_;
        image[4000] = static_cast<uint32_t>(table_.size());
        std::vector<uint8_t> out;
        const auto put = [&out](uint32_t v) {
            for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
        };
        for (uint32_t v : image) put(v);
        for (std::size_t start = 0; start < table_.size(); start += 2046) {
            put(3);
            put(static_cast<uint32_t>(start));
            for (std::size_t i = start; i < start + 2046; ++i)
                put(i < table_.size() ? static_cast<uint32_t>(table_[i]) : 0u);
        }
        return out;
    }

private:
    int type_;
    int clock_;
    int cell_ = 254;
    int trigger_ = 0;
    int reference_ = -1;
    std::array<uint32_t, 4096> w_{};
    std::array<int, 7> lengths_{};
    std::vector<int32_t> table_;
};

}  // namespace binfile_test

#endif
