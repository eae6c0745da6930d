/* Running one scan of a compiled program event by event, as the pulse programmer does. */
#include "scan_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

namespace seqdump {

namespace {

// Sample value taken as full scale: an output is scale × sample / 32767, so amplitude 100 with
// sample 16384 gives about 50.0.
constexpr double kFullScale = 32767.0;

// The events that set up a gradient playback: amplitudes, line selects, table address and rows.
bool is_gradient_setup(const Event &e)
{
    // A playback event is never its own set-up, even when its opcode is one of these.
    return !e.lines.gradient_playback &&
           (e.op.kind == OpKind::GradientAmplitude || e.op.kind == OpKind::GradientLine ||
            e.op.kind == OpKind::GradientAddress || e.op.kind == OpKind::GradientRows);
}

// Registers and loop counters carry over from one pass to the next, including list steps, phases,
// amplitudes, held outputs and the executed count; run_pass clears only the pulse and set-up
// tracking. So a later pass starts from the list steps and held outputs that the earlier pass
// left, and kMaxRunEvents bounds all passes together.
class ScanMachine {
public:
    ScanMachine(const ProgramFile &file, const EventTable &table, const Header &header)
        : file_(file), table_(table), header_(header)
    {
        // Only counted loops, and scan loops whose opcode is not 2, jump back at their end cell.
        // They are keyed by that cell so that next_index finds them from the event; if two loops
        // end on one cell, the later entry is kept.
        for (const Loop &loop : table.loops) {
            if (loop.kind == LoopKind::Counted || (loop.kind == LoopKind::Scan && loop.opcode != 2))
                loops_by_end_[loop.end_cell] = &loop;
        }
        // -1 in tx_phase_ means no list has set that line's phase yet. -1 in gradient_line_ means
        // the axis is scaled by its amplitude.
        tx_phase_.fill(-1);
        tx_list_.fill(0);
        gradient_line_.fill(-1);
    }

    ScanTimeline run(int passes)
    {
        ScanTimeline out;
        out.pass = passes;
        out.clock = table_.clock;
        out.start_cell = table_.events[table_.scan_start].cell;
        out.end_cell = table_.events[table_.scan_end].cell;
        // Passes before the last produce no output; they only advance the registers and loop
        // counters that the recorded pass starts from.
        for (int p = 1; p <= passes; ++p) run_pass(p == passes ? &out : nullptr);
        return out;
    }

private:
    void run_pass(ScanTimeline *out)
    {
        int64_t t = 0;
        std::size_t index = table_.scan_start;
        open_pulse_.fill(-1);
        enable_since_.fill(-1);
        group_start_ = -1;
        group_axes_ = 0;
        if (out) {
            // Each recorded trace opens at tick 0 with the value the previous pass left.
            for (int axis = 0; axis < 3; ++axis)
                out->gradient_trace[static_cast<std::size_t>(axis)].push_back({0, output(axis)});
        }
        for (;;) {
            // executed_ is never reset, so the limit counts events over every pass.
            if (++executed_ > kMaxRunEvents) {
                throw FormatError("the scan runs more than " + std::to_string(kMaxRunEvents) +
                                  " events; its loops are too long to expand");
            }
            const Event &e = table_.events[index];
            // The opcode is applied before the length is taken, so an event's own rows, points or
            // address setting already count for it. Recording comes before play_gradient. The
            // scan-end event runs and is counted, and then the loop stops without following its
            // jump.
            const bool phase_set = apply_opcode(e);
            const int64_t length = event_length(e);
            if (out) record(*out, e, index, t, length, phase_set);
            play_gradient(out, e, t);
            t += length;
            if (index == table_.scan_end) break;
            index = next_index(e, index);
        }
        if (out) {
            out->total_ticks = t;
            out->total_us = table_.us(t);
            // A closing point repeats each axis's last value at the end tick.
            for (auto &trace : out->gradient_trace) trace.push_back({t, trace.back().value});
        }
    }

    // Reads list `list` at its current step from phase_lists[list − 1]. Step s sits in bits 2s and
    // 2s+1 of the step word: step word 14 at step 1 gives (14 >> 2) & 3 = 3. Lengths below 1 count
    // as 1, so the modulo never divides by zero.
    int list_value(int list) const
    {
        const auto n = static_cast<std::size_t>(list);
        const int length = std::max(1, table_.list_length[n]);
        const int step = list_index_[n] % length;
        return static_cast<int>((header_.phase_lists[n - 1].step_word >> (2 * step)) & 3);
    }

    // Applies the event's opcode to the registers; returns the mask of lines whose phase it set.
    uint32_t apply_opcode(const Event &e)
    {
        // op.index is a list number for the phase and step opcodes and an axis number for the
        // gradient ones.
        const auto list = static_cast<std::size_t>(e.op.index);
        // Any event that is neither set-up nor playback breaks the group, so only set-up events
        // that run straight into a playback count for it.
        if (!is_gradient_setup(e) && !e.lines.gradient_playback) {
            group_start_ = -1;
            group_axes_ = 0;
        }
        switch (e.op.kind) {
        case OpKind::TransmitterPhase: {
            const uint32_t mask = e.argument & ((1u << kMaxRfLine) - 1);
            for (int line = 1; line <= kMaxRfLine; ++line) {
                if (mask & (1u << (line - 1))) {
                    tx_phase_[static_cast<std::size_t>(line)] = list_value(e.op.index);
                    tx_list_[static_cast<std::size_t>(line)] = e.op.index;
                }
            }
            return mask;
        }
        case OpKind::ReceiverPhase:
            rx_phase_ = list_value(e.op.index);
            rx_list_ = e.op.index;
            break;
        case OpKind::StepList:
            list_index_[list] = (list_index_[list] + 1) % std::max(1, table_.list_length[list]);
            break;
        case OpKind::GradientAmplitude:
            amplitude_[list] = e.signed_argument();
            // A new amplitude drops any line select, so the axis is scaled by its amplitude again.
            gradient_line_[list] = -1;
            group_axes_ |= 1u << list;
            break;
        case OpKind::GradientLine: {
            int line = 0;
            while (line < 31 && !(e.argument & (1u << line))) ++line;
            gradient_line_[list] = line;
            group_axes_ |= 1u << list;
            break;
        }
        case OpKind::GradientAddress: gradient_address_ = e.signed_argument(); break;
        case OpKind::GradientRows: gradient_rows_ = e.argument; break;
        case OpKind::ShapeAddress: shape_address_ = e.signed_argument(); break;
        case OpKind::ShapePoints: shape_points_ = e.argument; break;
        default: break;
        }
        return 0;
    }

    int64_t event_length(const Event &e) const
    {
        const auto words = static_cast<int64_t>(file_.table.size());
        // A playback lasts rows × ticks per row, so 100 rows at 4 ticks last 400 ticks. Each row
        // holds three words, one per axis, so address 10 with 5 rows reads words 10 to 24 and
        // needs a table of at least 25 words. The gradient check comes first, so an event with
        // both lines takes the gradient length.
        if (e.lines.gradient_playback) {
            if (gradient_address_ < 0 || gradient_rows_ < 1 ||
                gradient_address_ + 3 * gradient_rows_ > words) {
                throw FormatError("gradient playback at cell " + std::to_string(e.cell) + " reads " +
                                  std::to_string(gradient_rows_) + " rows from table index " +
                                  std::to_string(gradient_address_) + ", outside the table memory of " +
                                  std::to_string(words) + " words");
            }
            return gradient_rows_ * e.ticks;
        }
        if (e.lines.shape_playback) {
            // A shaped pulse reads one word per point and lasts points × ticks.
            if (shape_address_ < 0 || shape_points_ < 1 || shape_address_ + shape_points_ > words) {
                throw FormatError("shaped pulse at cell " + std::to_string(e.cell) + " reads " +
                                  std::to_string(shape_points_) + " points from table index " +
                                  std::to_string(shape_address_) + ", outside the table memory of " +
                                  std::to_string(words) + " words");
            }
            return shape_points_ * e.ticks;
        }
        return e.ticks;
    }

    int32_t sample(int64_t row, int axis) const
    {
        return file_.table[static_cast<std::size_t>(gradient_address_ + 3 * row + axis)];
    }

    double output(int axis) const
    {
        const auto a = static_cast<std::size_t>(axis);
        // With a line selected the raw sample is output at scale 1; the amplitude applies only
        // when no line is selected.
        const double scale = gradient_line_[a] >= 0 ? 1.0 : amplitude_[a];
        return scale * held_[a] / kFullScale + 0.0;  // + 0.0: no negative zero
    }

    // Keeps the trace minimal. A point at the existing last tick overwrites that point, and is
    // dropped if it then equals the point before it; otherwise a point is added only when the
    // value changes. For example, (0,0),(10,1) followed by push(10,0) leaves just (0,0).
    static void push(std::vector<TracePoint> &trace, int64_t ticks, double value)
    {
        if (!trace.empty() && trace.back().ticks == ticks) {
            trace.back().value = value;
            if (trace.size() >= 2 && trace[trace.size() - 2].value == value) trace.pop_back();
        } else if (trace.empty() || trace.back().value != value) {
            trace.push_back({ticks, value});
        }
    }

    // Gradient outputs: an amplitude change takes effect at once; a playback steps through the
    // rows and the last row's value holds until the next playback.
    void play_gradient(ScanTimeline *out, const Event &e, int64_t t)
    {
        if (!e.lines.gradient_playback) {
            if (out && (e.op.kind == OpKind::GradientAmplitude || e.op.kind == OpKind::GradientLine)) {
                const int axis = e.op.index;
                push(out->gradient_trace[static_cast<std::size_t>(axis)], t, output(axis));
            }
            return;
        }
        for (int axis = 0; axis < 3; ++axis) {
            const auto a = static_cast<std::size_t>(axis);
            if (out) {
                // The rows are walked only when recording; either way held_ ends at the last row,
                // which is what the next amplitude change scales.
                for (int64_t row = 0; row < gradient_rows_; ++row) {
                    held_[a] = sample(row, axis);
                    push(out->gradient_trace[a], t + row * e.ticks, output(axis));
                }
            }
            held_[a] = sample(gradient_rows_ - 1, axis);
        }
    }

    // A loop counter starts on the first arrival at the end cell, with count−1 passes left; counts
    // below 1 become 1. With count 3 it jumps back with 2 and 1 left, then falls through at 0 and
    // is erased, so the loop restarts in full when it is entered again. Jump targets are cells
    // taken from the argument.
    std::size_t next_index(const Event &e, std::size_t index)
    {
        std::size_t next = index + 1;
        const auto loop = loops_by_end_.find(e.cell);
        if (loop != loops_by_end_.end()) {
            auto it = remaining_.find(e.cell);
            if (it == remaining_.end())
                it = remaining_.emplace(e.cell, std::max<int64_t>(loop->second->count, 1) - 1).first;
            if (it->second > 0) {
                --it->second;
                next = table_.index_of_cell(e.signed_argument());
            } else {
                remaining_.erase(it);
            }
        } else if (e.op.kind == OpKind::Continue) {
            next = table_.index_of_cell(e.signed_argument());
        }
        // Jumps may only land within the scan loop.
        if (next < table_.scan_start || next > table_.scan_end) {
            throw FormatError("event at cell " + std::to_string(e.cell) + " (" + e.op.name +
                              ") jumps to cell " + std::to_string(e.signed_argument()) +
                              ", outside the scan loop (cells " +
                              std::to_string(table_.events[table_.scan_start].cell) + " to " +
                              std::to_string(table_.events[table_.scan_end].cell) + ")");
        }
        return next;
    }

    // Pairs each loop whose cells enclose `cell` with count minus passes left, or 1 before its
    // counter starts. The list is ordered from the widest span to the narrowest.
    std::vector<LoopPass> loop_passes(int cell) const
    {
        std::vector<LoopPass> passes;
        for (const auto &[end, loop] : loops_by_end_) {
            if (loop->start_cell <= cell && cell <= end) {
                const auto it = remaining_.find(end);
                const int64_t count = std::max<int64_t>(loop->count, 1);
                passes.push_back(
                    {loop->start_cell, end, it == remaining_.end() ? 1 : count - it->second, count});
            }
        }
        // Outermost loop first.
        std::sort(passes.begin(), passes.end(), [](const LoopPass &a, const LoopPass &b) {
            return a.end_cell - a.start_cell > b.end_cell - b.start_cell;
        });
        return passes;
    }

    void record(ScanTimeline &out, const Event &e, std::size_t index, int64_t t, int64_t length,
                uint32_t phase_set)
    {
        out.steps.push_back({index, t, length});
        record_rf(out, e, t, length, phase_set);
        if (e.lines.receiver) record_acquisition(out, e, t, length);
        // Only the first set-up event of a group marks its start, so the gradient pulse spans all
        // of its set-up.
        if (e.lines.gradient_playback)
            record_gradient(out, e, t, length);
        else if (is_gradient_setup(e) && group_start_ < 0)
            group_start_ = t;
    }

    void record_rf(ScanTimeline &out, const Event &e, int64_t t, int64_t length, uint32_t phase_set)
    {
        for (int line = 1; line <= kMaxRfLine; ++line) {
            const auto l = static_cast<std::size_t>(line);
            if (line <= 4) {
                if (!e.lines.enable(line))
                    enable_since_[l] = -1;
                else if (enable_since_[l] < 0)
                    enable_since_[l] = t;
            }
            if (!e.lines.gate(line)) {
                open_pulse_[l] = -1;
                continue;
            }
            const bool new_phase = phase_set & (1u << (line - 1));
            // A line that stays gated extends its open pulse, unless this event set its phase.
            if (open_pulse_[l] >= 0 && !new_phase) {
                RfPulse &p = out.rf_pulses[static_cast<std::size_t>(open_pulse_[l])];
                p.last_cell = e.cell;
                p.end_ticks = t + length;
                p.shaped = p.shaped || e.lines.shape_playback;
                finish_pulse(out, p);
                continue;
            }
            RfPulse p;
            p.line = line;
            p.first_cell = p.last_cell = e.cell;
            p.start_ticks = t;
            p.end_ticks = t + length;
            p.phase = tx_phase_[l];
            p.phase_list = tx_list_[l];
            p.enable_lead_us = enable_since_[l] >= 0 ? out.us(t - enable_since_[l]) : 0.0;
            p.shaped = e.lines.shape_playback;
            p.loops = loop_passes(e.cell);
            finish_pulse(out, p);
            // An index rather than a pointer, because push_back may move the vector's elements.
            open_pulse_[l] = static_cast<int>(out.rf_pulses.size());
            out.rf_pulses.push_back(p);
        }
    }

    static void finish_pulse(const ScanTimeline &out, RfPulse &p)
    {
        p.start_us = out.us(p.start_ticks);
        p.end_us = out.us(p.end_ticks);
        p.duration_us = out.us(p.end_ticks - p.start_ticks);
        p.centre_us = out.us(p.start_ticks) + p.duration_us / 2;
    }

    void record_acquisition(ScanTimeline &out, const Event &e, int64_t t, int64_t length)
    {
        Acquisition a;
        a.cell = e.cell;
        a.start_ticks = t;
        a.end_ticks = t + length;
        a.start_us = out.us(t);
        a.end_us = out.us(t + length);
        a.duration_us = out.us(length);
        // The acquisition time counts as 0 when it is not finite or is negative, and the data
        // fills the end of the window. A window from 0 to 120 us with 100 us gives lead 20, data
        // start 20 and centre 70. A longer acquisition time pulls data_start to the window start
        // and makes the lead negative.
        const double aq =
            std::isfinite(header_.acquisition_time_us) ? std::max(0.0, header_.acquisition_time_us) : 0.0;
        a.lead_us = a.duration_us - aq;
        a.data_start_us = std::max(a.start_us, a.end_us - aq);
        a.centre_us = (a.data_start_us + a.end_us) / 2;
        a.receiver_phase = rx_phase_;
        a.receiver_list = rx_list_;
        // The channel is the first of the four bytes with bit value 4 set, and bit value 16 of
        // that byte gives accumulate. When no byte has bit value 4, both keep their defaults.
        for (int g = 1; g <= 4; ++g) {
            const uint32_t byte = (e.argument >> (8 * (g - 1))) & 0xFF;
            if (byte & 4) {
                a.channel = g;
                a.accumulate = byte & 16;
                break;
            }
        }
        a.loops = loop_passes(e.cell);
        out.acquisitions.push_back(a);
    }

    void record_gradient(ScanTimeline &out, const Event &e, int64_t t, int64_t length)
    {
        GradientPulse g;
        g.cell = e.cell;
        // The pulse starts at the first set-up event when there is one, so it covers its set-up.
        g.start_ticks = group_start_ >= 0 ? group_start_ : t;
        g.end_ticks = t + length;
        g.start_us = out.us(g.start_ticks);
        g.end_us = out.us(g.end_ticks);
        g.duration_us = out.us(g.end_ticks - g.start_ticks);
        g.playback_start_us = out.us(t);
        g.playback_us = out.us(length);
        g.table_address = gradient_address_;
        g.rows = gradient_rows_;
        g.ticks_per_row = e.ticks;
        for (int axis = 0; axis < 3; ++axis) {
            GradientAxis ax;
            ax.axis = axis;
            const auto a = static_cast<std::size_t>(axis);
            ax.amplitude = amplitude_[a];
            ax.line = gradient_line_[a];
            ax.first_sample = sample(0, axis);
            ax.last_sample = sample(gradient_rows_ - 1, axis);
            bool nonzero = false;
            for (int64_t row = 0; row < gradient_rows_; ++row) {
                const int32_t s = sample(row, axis);
                nonzero = nonzero || s != 0;
                // The samples are compared as 64-bit magnitudes so the most negative sample cannot
                // overflow; on a tie the earlier sample is kept.
                if (std::abs(static_cast<int64_t>(s)) > std::abs(static_cast<int64_t>(ax.peak_sample)))
                    ax.peak_sample = s;
            }
            const double scale = ax.line >= 0 ? 1.0 : ax.amplitude;
            ax.end_value = scale * ax.last_sample / kFullScale + 0.0;
            // An axis belongs to the pulse when its set-up came with it, or, without set-up
            // events, when its column holds samples.
            if ((group_axes_ & (1u << axis)) || (group_axes_ == 0 && nonzero)) g.axes.push_back(ax);
        }
        g.loops = loop_passes(e.cell);
        out.gradient_pulses.push_back(g);
        group_start_ = -1;
        group_axes_ = 0;
    }

    const ProgramFile &file_;
    const EventTable &table_;
    const Header &header_;
    std::map<int, const Loop *> loops_by_end_;
    std::map<int, int64_t> remaining_;  // passes still to run, by the cell of the loop's end
    int64_t executed_ = 0;

    std::array<int, 7> list_index_{};
    std::array<int, kMaxRfLine + 1> tx_phase_{}, tx_list_{};
    int rx_phase_ = -1, rx_list_ = 0;
    std::array<int32_t, 3> amplitude_{}, held_{};
    std::array<int, 3> gradient_line_{};
    // -1 and 0 mean not yet set, and event_length refuses a playback or shaped pulse in that
    // state.
    int64_t gradient_address_ = -1, gradient_rows_ = 0, shape_address_ = -1, shape_points_ = 0;

    // Index in out.rf_pulses of the pulse open on each line, or -1 for none.
    std::array<int, kMaxRfLine + 1> open_pulse_{};
    std::array<int64_t, kMaxRfLine + 1> enable_since_{};
    int64_t group_start_ = -1;  // start of the gradient set-up events before a playback
    uint32_t group_axes_ = 0;
};

}  // namespace

ScanTimeline run_scan(const ProgramFile &file, const EventTable &table, const Header &header, int pass)
{
    // Passes below 1 run as a single pass.
    if (pass < 1) pass = 1;
    return ScanMachine(file, table, header).run(pass);
}

}  // namespace seqdump
