/* The timeline of one pass of the scan loop, recorded from what the scan machine reports. */
#include "seqdump/scan_timeline.h"

#include "binfile/scan_machine.h"

#include <algorithm>
#include <cstdlib>

namespace seqdump {

using namespace binfile;

namespace {

constexpr double kFullScale = value::kFullScale;

// Turns the scan machine's callbacks for one chosen pass into a ScanTimeline. Events become steps
// and RF pulses, receiver windows become acquisitions, and gradient settings and playbacks become
// trace points and gradient pulses. The constructor fills the fixed fields, and begin_pass resets
// the per-pass tracking.
class TimelineObserver : public ScanObserver {
public:
    TimelineObserver(ScanTimeline &out, const EventTable &table, int pass) : out_(out), pass_(pass)
    {
        out.pass = pass;
        out.clock = table.clock;
        out.start_cell = table.events[table.scan_start].cell;
        out.end_cell = table.events[table.scan_end].cell;
    }

    // Accepts only the pass chosen in record_scan_timeline.
    bool wants_pass(int pass) override { return pass == pass_; }

    void begin_pass(const PassStart &start) override
    {
        // Open pulses and enable starts are cleared so that nothing carries in from before the
        // pass.
        open_pulse_.fill(-1);
        enable_since_.fill(-1);
        for (std::size_t axis = 0; axis < 3; ++axis)
            out_.gradient_trace[axis].push_back({0, start.gradient_outputs[axis]});
    }

    void end_pass(const PassEnd &end) override
    {
        out_.total_ticks = end.ticks;
        out_.total_us = out_.us(end.ticks);
        // A closing point repeats the last value at the end tick, so the hold is drawn through to
        // the end.
        for (auto &trace : out_.gradient_trace) trace.push_back({end.ticks, trace.back().value});
    }

    void on_event(const ExecutedEvent &e) override
    {
        out_.steps.push_back({e.index, e.start_ticks, e.ticks});
        // Kept for the receiver and playback callbacks, which dereference it, so those callbacks
        // need an on_event call before them.
        loop_counter_ = &e.loop_counter;
        record_rf(e);
    }

    void on_receiver_window(const ReceiverWindow &w) override
    {
        Acquisition a;
        a.cell = w.event.cell;
        a.start_ticks = w.start_ticks;
        a.end_ticks = w.end_ticks;
        a.start_us = w.start_us;
        a.end_us = w.end_us;
        a.duration_us = w.duration_us;
        a.lead_us = w.lead_us;
        a.data_start_us = w.data_start_us;
        a.centre_us = w.centre_us;
        a.receiver_phase = w.phase;
        a.receiver_list = w.phase_list;
        a.channel = w.channel;
        a.accumulate = w.accumulate;
        // The loop passes as the counter stood after the last reported event.
        a.loops = loop_counter_->passes(a.cell);
        out_.acquisitions.push_back(a);
    }

    void on_gradient_setting(const GradientSetting &g) override
    {
        // Each setting becomes one point at its tick on its axis.
        push(out_.gradient_trace[static_cast<std::size_t>(g.axis)], g.ticks, g.output);
    }

    // The output of an axis steps through the rows and holds the last row's value until the next
    // playback.
    void on_gradient_playback(const GradientPlayback &p) override
    {
        // The pulse is recorded before the rows are traced. Each row then adds a point at its
        // start tick through push, which skips rows that repeat the value.
        record_gradient(p);
        for (int axis = 0; axis < 3; ++axis) {
            for (int64_t row = 0; row < p.rows; ++row)
                push(out_.gradient_trace[static_cast<std::size_t>(axis)], p.row_start_ticks(row),
                     p.output(row, axis));
        }
    }

private:
    // A point at the existing last tick overwrites that point, and is dropped if it then equals
    // the one before it; a new tick adds a point only when the value changes. For example,
    // (0,0),(10,1) followed by push(10,0) leaves (0,0).
    static void push(std::vector<TracePoint> &trace, int64_t ticks, double value)
    {
        if (!trace.empty() && trace.back().ticks == ticks) {
            trace.back().value = value;
            if (trace.size() >= 2 && trace[trace.size() - 2].value == value) trace.pop_back();
        } else if (trace.empty() || trace.back().value != value) {
            trace.push_back({ticks, value});
        }
    }

    // Consecutive events gating the same line form one pulse, unless the event's opcode takes that
    // line's phase from a list: then a new pulse starts.
    void record_rf(const ExecutedEvent &e)
    {
        const int64_t t = e.start_ticks, length = e.ticks;
        for (int line = 1; line <= control::kMaxRfLine; ++line) {
            const auto l = static_cast<std::size_t>(line);
            if (line <= 4) {
                if (!e.event.lines.enable(line))
                    enable_since_[l] = -1;
                else if (enable_since_[l] < 0)
                    enable_since_[l] = t;
            }
            if (!e.event.lines.gate(line)) {
                open_pulse_[l] = -1;
                continue;
            }
            // A line whose phase the event's opcode set starts a new pulse even while it stays
            // gated; an ungated line has already closed its pulse above.
            const bool new_phase = e.phase_set_lines & (1u << (line - 1));
            if (open_pulse_[l] >= 0 && !new_phase) {
                RfPulse &p = out_.rf_pulses[static_cast<std::size_t>(open_pulse_[l])];
                p.last_cell = e.event.cell;
                p.end_ticks = t + length;
                p.shaped = p.shaped || e.event.lines.shape_playback;
                finish_pulse(p);
                continue;
            }
            RfPulse p;
            p.line = line;
            p.first_cell = p.last_cell = e.event.cell;
            p.start_ticks = t;
            p.end_ticks = t + length;
            p.phase = e.registers.tx_phase[l];
            p.phase_list = e.registers.tx_list[l];
            p.enable_lead_us = enable_since_[l] >= 0 ? out_.us(t - enable_since_[l]) : 0.0;
            p.shaped = e.event.lines.shape_playback;
            p.loops = e.loops();
            finish_pulse(p);
            // An index, because push_back may move the stored pulses.
            open_pulse_[l] = static_cast<int>(out_.rf_pulses.size());
            out_.rf_pulses.push_back(p);
        }
    }

    void finish_pulse(RfPulse &p) const
    {
        p.start_us = out_.us(p.start_ticks);
        p.end_us = out_.us(p.end_ticks);
        p.duration_us = out_.us(p.end_ticks - p.start_ticks);
        p.centre_us = out_.us(p.start_ticks) + p.duration_us / 2;
    }

    void record_gradient(const GradientPlayback &p)
    {
        GradientPulse g;
        g.cell = p.event.cell;
        // Starts at setup_start_ticks, so duration covers that lead-in and the playback, while
        // playback_us covers only rows × ticks per row.
        g.start_ticks = p.setup_start_ticks;
        g.end_ticks = p.end_ticks();
        g.start_us = out_.us(g.start_ticks);
        g.end_us = out_.us(g.end_ticks);
        g.duration_us = out_.us(g.end_ticks - g.start_ticks);
        g.playback_start_us = out_.us(p.start_ticks);
        g.playback_us = out_.us(p.rows * p.ticks_per_row);
        g.table_address = p.table_address;
        g.rows = p.rows;
        g.ticks_per_row = p.ticks_per_row;
        for (int axis = 0; axis < 3; ++axis) {
            GradientAxis ax;
            ax.axis = axis;
            const auto a = static_cast<std::size_t>(axis);
            ax.amplitude = p.amplitude[a];
            ax.line = p.line[a];
            ax.first_sample = p.sample(0, axis);
            ax.last_sample = p.sample(p.rows - 1, axis);
            bool nonzero = false;
            for (int64_t row = 0; row < p.rows; ++row) {
                const int32_t s = p.sample(row, axis);
                nonzero = nonzero || s != 0;
                // Comparing 64-bit magnitudes keeps the most negative sample from overflowing; on
                // a tie the earlier row is kept.
                if (std::abs(static_cast<int64_t>(s)) > std::abs(static_cast<int64_t>(ax.peak_sample)))
                    ax.peak_sample = s;
            }
            const double scale = ax.line >= 0 ? 1.0 : ax.amplitude;
            ax.end_value = scale * ax.last_sample / kFullScale + 0.0;
            // An axis belongs to the pulse when its set-up came with it, or, without set-up
            // events, when its column holds samples.
            if ((p.setup_axes & (1u << axis)) || (p.setup_axes == 0 && nonzero)) g.axes.push_back(ax);
        }
        g.loops = loop_counter_->passes(g.cell);
        out_.gradient_pulses.push_back(g);
    }

    ScanTimeline &out_;
    const int pass_;
    const LoopCounter *loop_counter_ = nullptr;  // the machine's, as the event being reported left it
    std::array<int, control::kMaxRfLine + 1> open_pulse_{};
    std::array<int64_t, control::kMaxRfLine + 1> enable_since_{};
};

}  // namespace

ScanTimeline record_scan_timeline(const CompiledFile &file, const EventTable &table, const Header &header,
                                  int pass)
{
    // Passes below 1 run as pass 1, and the observer records only that pass.
    if (pass < 1) pass = 1;
    ScanTimeline out;
    TimelineObserver observer(out, table, pass);
    ScanMachine(file, table, header).run(pass, observer);
    return out;
}

}  // namespace seqdump
