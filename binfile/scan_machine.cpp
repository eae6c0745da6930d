/* Running the scan loop of a compiled program event by event, as the pulse programmer does. */
#include "binfile/scan_machine.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace binfile {

namespace {

// The divisor that turns a raw table sample into a fraction of full scale.
constexpr double kFullScale = value::kFullScale;

// The events that set up a gradient playback: amplitudes, line selects, table address and rows.
bool is_gradient_setup(const Event &e)
{
    // An event that carries the playback line is never a set-up event, even when its opcode is one
    // of these four kinds.
    return !e.lines.gradient_playback &&
           (e.op.kind == OpKind::GradientAmplitude || e.op.kind == OpKind::GradientLine ||
            e.op.kind == OpKind::GradientAddress || e.op.kind == OpKind::GradientRows);
}

// The RF amplitude word of each transmitter line, where the header has one.
std::array<int32_t, control::kMaxRfLine + 1> rf_amplitudes(const CompiledFile &file)
{
    // Index 0 and any line the header gives no word for keep -1. Real lines are numbered from 1.
    std::array<int32_t, control::kMaxRfLine + 1> amplitude;
    amplitude.fill(-1);
    if (file.hardware_type() == value::kHardwareFourChannel) {
        for (int line = 1; line <= 9; ++line)
            amplitude[line] = file.signed_at(kType3TransmitterWords[line - 1] + kType3AmplitudeOffset);
    } else {
        for (int line = 1; line <= 4; ++line) amplitude[line] = file.signed_at(word::kRfAmplitudeBase + line);
    }
    return amplitude;
}

// The run's faults, out of line: the loop of events is walked a million times and must not pay
// for building their messages.
[[noreturn, gnu::noinline, gnu::cold]] void throw_event_limit(int64_t max_events)
{
    // A RunLimitError rather than a FormatError, so run can catch it and reword it in terms of
    // passes.
    throw RunLimitError("the scan runs more than " + std::to_string(max_events) +
                        " events; its loops are too long to expand");
}

[[noreturn, gnu::noinline, gnu::cold]] void throw_outside_table(const Event &e, const char *what, const char *unit,
                                                                int64_t count, int64_t address, int64_t words)
{
    throw FormatError(std::string(what) + " at cell " + std::to_string(e.cell) + " reads " + std::to_string(count) +
                      " " + unit + " from table index " + std::to_string(address) +
                      ", outside the table memory of " + std::to_string(words) + " words");
}

[[noreturn, gnu::noinline, gnu::cold]] void throw_jump_outside(const Event &e, const EventTable &table)
{
    // The allowed range is reported as the cells of the scan_start and scan_end events.
    throw FormatError("event at cell " + std::to_string(e.cell) + " (" + e.op.name + ") jumps to cell " +
                      std::to_string(e.signed_argument()) + ", outside the scan loop (cells " +
                      std::to_string(table.events[table.scan_start].cell) + " to " +
                      std::to_string(table.events[table.scan_end].cell) + ")");
}

}  // namespace

double ScanRegisters::gradient_output(int axis) const
{
    const auto a = static_cast<std::size_t>(axis);
    // While a line select is set (>= 0), the held sample is output at scale 1. Only with the line
    // at -1 is it multiplied by the amplitude. For example, amplitude 2 and sample 1000 give 2000
    // / kFullScale.
    const double scale = gradient_line[a] >= 0 ? 1.0 : gradient_amplitude[a];
    return scale * held_sample[a] / kFullScale + 0.0;  // + 0.0: no negative zero
}

RfLineState ExecutedEvent::rf_line(int line) const
{
    const auto l = static_cast<std::size_t>(line);
    return {event.lines.gate(line), line <= 4 && event.lines.enable(line), registers.tx_phase[l],
            registers.tx_list[l], rf_amplitudes[l]};
}

double GradientPlayback::scale(int axis) const
{
    const auto a = static_cast<std::size_t>(axis);
    // Same rule as ScanRegisters::gradient_output: a selected line overrides the amplitude.
    return line[a] >= 0 ? 1.0 : amplitude[a];
}

double GradientPlayback::output(int64_t row, int axis) const
{
    return scale(axis) * sample(row, axis) / kFullScale + 0.0;
}

ScanMachine::ScanMachine(const CompiledFile &file, const EventTable &table, const Header &header,
                         int64_t max_events)
    : file_(file), table_(table), header_(header), max_events_(max_events), loops_(table),
      rf_amplitude_(rf_amplitudes(file))
{
    // A phase of -1 means no phase has been set on that line yet. A gradient line of -1 means
    // amplitude scaling applies until the first line select.
    regs_.tx_phase.fill(-1);
    regs_.tx_list.fill(0);
    regs_.gradient_line.fill(-1);
}

ScanMachine::ScanMachine(const Program &program, int64_t max_events)
    : ScanMachine(program.file, program.table, program.header, max_events)
{
}

void ScanMachine::run(int passes, ScanObserver &observer)
{
    // The pass number this call is meant to reach, used only in the error text.
    const int64_t target = int64_t{pass_} + passes;
    for (int p = 0; p < passes; ++p) {
        try {
            // run_pass increments pass_ before walking the events, so when it throws, pass_ is the
            // failing pass and pass_ - 1 is the last pass that completed.
            run_pass(observer);
        } catch (const RunLimitError &) {
            if (pass_ == 1) throw;  // the first pass alone runs too long: its loops do
            // The limit counts every pass: a later pass is out of reach by the passes before it.
            throw RunLimitError(
                "pass " + std::to_string(target) + " is beyond reach: the passes up to it run more than " +
                std::to_string(max_events_) + " events (" + std::to_string(first_pass_events_) +
                " in the first), so pass " + std::to_string(pass_ - 1) +
                " is the last that can be run; the program runs NS " + std::to_string(header_.scans) +
                " scans after DS " + std::to_string(header_.dummy_scans) + " dummy scans");
        }
        // executed_ counts across all passes, so it equals the first pass's count only when read
        // right after pass 1.
        if (pass_ == 1) first_pass_events_ = executed_;
    }
}

void ScanMachine::run_pass(ScanObserver &observer)
{
    ++pass_;
    // Unwatched passes still change every register; they only skip the observer calls.
    const bool watched = observer.wants_pass(pass_);
    if (watched) {
        // The outputs at the start of a pass are left over from the previous pass's registers.
        PassStart start{pass_, run_ticks_, {}};
        for (int axis = 0; axis < kGradientAxes; ++axis)
            start.gradient_outputs[static_cast<std::size_t>(axis)] = regs_.gradient_output(axis);
        observer.begin_pass(start);
    }
    // Ticks since the start of this pass. run_ticks_ holds the total over all passes.
    int64_t t = 0;
    std::size_t index = table_.scan_start;
    for (;;) {
        // executed_ is never reset between passes, so max_events_ limits all passes of this
        // machine together.
        if (++executed_ > max_events_) [[unlikely]]
            throw_event_limit(max_events_);
        const Event &e = table_.events[index];
        // The opcode must be applied before event_length, which reads the gradient row and shape
        // registers this event may set. Set-up tracking comes before the report so the report sees
        // this event's set-up start.
        const uint32_t phase_set = apply_opcode(e);
        const int64_t length = event_length(e);
        track_gradient_setup(e, t);
        if (watched) report(observer, e, index, t, length, phase_set);
        if (e.lines.gradient_playback) {
            for (int axis = 0; axis < kGradientAxes; ++axis) {
                const auto a = static_cast<std::size_t>(axis);
                // The held sample becomes the last row of the table, with rows stored as X, Y, Z
                // triples. For example, address 0 and 2 rows give words 3, 4 and 5. event_length
                // has already checked address + 3 * rows against the table size.
                regs_.held_sample[a] = file_.table[static_cast<std::size_t>(
                    regs_.gradient_address + 3 * (regs_.gradient_rows - 1) + axis)];
            }
            ++regs_.gradient_writes;
            // A playback ends the run of set-up events that led up to it.
            setup_start_ = -1;
            setup_axes_ = 0;
        }
        t += length;
        // The scan_end event itself runs and is timed before the pass stops.
        if (index == table_.scan_end) break;
        // May jump back for a loop; the loop state lives in loops_.
        index = next_index(e, index);
    }
    run_ticks_ += t;
    if (watched) observer.end_pass({pass_, t, run_ticks_});
}

int ScanMachine::list_value(int list) const
{
    const auto n = static_cast<std::size_t>(list);
    // A length of 0 is taken as 1, so the modulo never divides by zero and the step stays 0.
    const int length = std::max(1, table_.list_length[n]);
    const int step = regs_.list_step[n] % length;
    // Each step holds a 2-bit value, with step 0 in the lowest bits; step 3, for example, reads
    // bits 6 and 7. Lists are numbered from 1, hence the n - 1.
    return static_cast<int>((header_.phase_lists[n - 1].step_word >> (2 * step)) & 3);
}

uint32_t ScanMachine::set_transmitter_phases(const Event &e)
{
    const uint32_t mask = e.argument & ((1u << control::kMaxRfLine) - 1);
    for (int line = 1; line <= control::kMaxRfLine; ++line) {
        if (mask & (1u << (line - 1))) {
            regs_.tx_phase[static_cast<std::size_t>(line)] = list_value(e.op.index);
            regs_.tx_list[static_cast<std::size_t>(line)] = e.op.index;
        }
    }
    return mask;
}

// Applies the event's opcode to the registers; returns the mask of lines whose phase it set.
uint32_t ScanMachine::apply_opcode(const Event &e)
{
    const auto list = static_cast<std::size_t>(e.op.index);
    switch (e.op.kind) {
    // Only this case returns a nonzero mask; every other kind returns 0.
    case OpKind::TransmitterPhase: return set_transmitter_phases(e);
    case OpKind::ReceiverPhase:
        regs_.rx_phase = list_value(e.op.index);
        regs_.rx_list = e.op.index;
        break;
    case OpKind::StepList:
        // The step wraps back to 0 at the list length. For a list of length 3 it runs 0, 1, 2, 0.
        regs_.list_step[list] = (regs_.list_step[list] + 1) % std::max(1, table_.list_length[list]);
        break;
    case OpKind::GradientAmplitude:
        regs_.gradient_amplitude[list] = e.signed_argument();
        // Writing an amplitude clears any line select, so the output goes back to amplitude
        // scaling.
        regs_.gradient_line[list] = -1;
        ++regs_.gradient_writes;
        break;
    case OpKind::GradientLine: {
        int line = 0;
        while (line < 31 && !(e.argument & (1u << line))) ++line;
        regs_.gradient_line[list] = line;
        ++regs_.gradient_writes;
        break;
    }
    // Addresses are read as signed, so a negative value reaches the bounds check in event_length.
    case OpKind::GradientAddress: regs_.gradient_address = e.signed_argument(); break;
    case OpKind::GradientRows: regs_.gradient_rows = e.argument; break;
    case OpKind::ShapeAddress: regs_.shape_address = e.signed_argument(); break;
    case OpKind::ShapePoints: regs_.shape_points = e.argument; break;
    default: break;
    }
    return 0;
}

int64_t ScanMachine::event_length(const Event &e) const
{
    // For playback, e.ticks is the length of one row or point.
    if (!e.lines.gradient_playback && !e.lines.shape_playback) return e.ticks;
    const auto words = static_cast<int64_t>(file_.table.size());
    if (e.lines.gradient_playback) {
        // A gradient row takes three table words. For example, 10 rows of 4 ticks last 40 ticks.
        // When both playback lines are set, only the gradient branch runs.
        if (regs_.gradient_address < 0 || regs_.gradient_rows < 1 ||
            regs_.gradient_address + 3 * regs_.gradient_rows > words)
            throw_outside_table(e, "gradient playback", "rows", regs_.gradient_rows, regs_.gradient_address, words);
        return regs_.gradient_rows * e.ticks;
    }
    if (e.lines.shape_playback) {
        if (regs_.shape_address < 0 || regs_.shape_points < 1 ||
            regs_.shape_address + regs_.shape_points > words)
            throw_outside_table(e, "shaped pulse", "points", regs_.shape_points, regs_.shape_address, words);
        return regs_.shape_points * e.ticks;
    }
    return e.ticks;
}

// The set-up events of a gradient pulse are the amplitudes, line selects, address and rows that
// come one after the other just before its playback.
void ScanMachine::track_gradient_setup(const Event &e, int64_t t)
{
    // Any event that is neither set-up nor playback breaks the run. The playback event keeps it so
    // report_actions can still read setup_start_, and run_pass clears it afterwards.
    const bool setup = is_gradient_setup(e);
    if (!setup && !e.lines.gradient_playback) {
        setup_start_ = -1;
        setup_axes_ = 0;
    }
    // One bit per axis whose amplitude or line was written during the run.
    if (e.op.kind == OpKind::GradientAmplitude || e.op.kind == OpKind::GradientLine)
        setup_axes_ |= 1u << e.op.index;
    // The run starts at the time of its first set-up event.
    if (setup && setup_start_ < 0) setup_start_ = t;
}

void ScanMachine::report(ScanObserver &observer, const Event &e, std::size_t index, int64_t t, int64_t length,
                         uint32_t phase_set)
{
    // The registers passed here already include this event's opcode.
    observer.on_event({index, e, pass_, t, length, phase_set, regs_, loops_, rf_amplitude_});
    // Most events only hold their lines: what the others do beyond is told apart.
    if (e.lines.receiver || e.lines.gradient_playback || e.lines.shape_playback ||
        e.op.kind == OpKind::GradientAmplitude || e.op.kind == OpKind::GradientLine)
        report_actions(observer, e, t, length);
}

void ScanMachine::report_actions(ScanObserver &observer, const Event &e, int64_t t, int64_t length)
{
    const std::span<const int32_t> table(file_.table);
    if (e.lines.receiver) {
        // Converts ticks to microseconds through the event table.
        const auto us = [this](int64_t ticks) { return table_.us(ticks); };
        ReceiverWindow w{e, t, t + length, header_.data_points, header_.dwell_us};
        w.start_us = us(t);
        w.end_us = us(t + length);
        w.duration_us = us(length);
        // A non-finite acquisition time counts as 0, and a negative one is raised to 0.
        w.data_us =
            std::isfinite(header_.acquisition_time_us) ? std::max(0.0, header_.acquisition_time_us) : 0.0;
        // The data sits at the end of the window. For a window from 0 to 100 us with 80 us of
        // data, the lead is 20, the data starts at 20 and the centre is at 60. data_start_us never
        // falls before the window start, even when the lead is negative.
        w.lead_us = w.duration_us - w.data_us;
        w.data_start_us = std::max(w.start_us, w.end_us - w.data_us);
        w.centre_us = (w.data_start_us + w.end_us) / 2;
        w.phase = regs_.rx_phase;
        w.phase_list = regs_.rx_list;
        w.channel = 0;
        w.accumulate = false;
        // Byte G - 1 of the argument holds 4 for receiver channel G, and 16 when accumulating.
        for (int g = 1; g <= 4; ++g) {
            // Only the first byte with the channel bit counts; if no byte has it, the channel
            // stays 0.
            const uint32_t byte = (e.argument >> (8 * (g - 1))) & 0xFF;
            if (byte & value::kAcquireChannel) {
                w.channel = g;
                w.accumulate = byte & value::kAcquireAccumulate;
                break;
            }
        }
        observer.on_receiver_window(w);
    }
    if (e.lines.gradient_playback) {
        // With no set-up run before it, the playback's set-up start is its own start.
        observer.on_gradient_playback({e, t, setup_start_ >= 0 ? setup_start_ : t, setup_axes_,
                                       regs_.gradient_address, regs_.gradient_rows, e.ticks,
                                       regs_.gradient_amplitude, regs_.gradient_line, table});
    } else if (e.op.kind == OpKind::GradientAmplitude || e.op.kind == OpKind::GradientLine) {
        // A set-up write outside playback reports the axis's new output at once.
        const int axis = e.op.index;
        const auto a = static_cast<std::size_t>(axis);
        observer.on_gradient_setting(
            {axis, t, regs_.gradient_amplitude[a], regs_.gradient_line[a], regs_.gradient_output(axis)});
    }
    // Reported apart from the gradient playback, so an event with both lines gives both reports.
    if (e.lines.shape_playback)
        observer.on_shape_playback({e, t, regs_.shape_address, regs_.shape_points, e.ticks, table});
}

std::size_t ScanMachine::next_index(const Event &e, std::size_t index)
{
    // loops_ picks the target. Any target outside scan_start..scan_end is a FormatError.
    const std::size_t next = loops_.next_index(e, index);
    if (next < table_.scan_start || next > table_.scan_end) [[unlikely]]
        throw_jump_outside(e, table_);
    return next;
}

}  // namespace binfile
