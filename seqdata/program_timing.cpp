// One pass of a compiled program as pulses and gradient steps (program_timing.h).
#include "program_timing.h"

#include "binfile/scan_machine.h"

#include <algorithm>

namespace seqdata {
namespace {

// Turns the scan machine's playback of pass 1 into a ProgramTiming. Receiver events are counted,
// gated RF events become pulses, and gradient settings and playback rows become steps.
class TimingObserver : public binfile::ScanObserver {
public:
    explicit TimingObserver(ProgramTiming &timing) : timing_(timing) {}

    bool wants_pass(int pass) override { return pass == 1; }

    void begin_pass(const binfile::PassStart &start) override
    {
        // The step at 0 holds the outputs the pass starts with; it also guarantees that
        // gradient.back() in step() and in on_gradient_setting always has an entry.
        timing_.gradient.push_back({0.0, start.gradient_outputs});
    }

    void on_event(const binfile::ExecutedEvent &e) override
    {
        if (e.event.lines.receiver) ++timing_.acquisitions;
        // Line 4 gated with the receiver is the mixer's oscillator, not a pulse.
        int32_t amplitude = -1;
        // amplitude starts at -1, so an event none of whose counted lines is gated yields no
        // pulse. A gated line with a negative amplitude counts as 0, so it still yields a pulse,
        // one of amplitude 0.
        for (int line = 1; line <= binfile::control::kMaxRfLine; ++line) {
            if (!e.event.lines.gate(line) || (line == 4 && e.event.lines.receiver)) continue;
            amplitude = std::max(amplitude, std::max(e.rf_line(line).amplitude, 0));
        }
        if (amplitude < 0 || e.ticks <= 0) return;
        RfPulse pulse;
        pulse.start_us = us(e.start_ticks);
        pulse.length_us = us(e.ticks);
        pulse.amplitude = amplitude;
        timing_.pulses.push_back(pulse);
    }

    void on_gradient_setting(const binfile::GradientSetting &g) override
    {
        // A setting changes one axis only; the other two keep the values of the last step.
        std::array<double, 3> output = timing_.gradient.back().output;
        output[static_cast<std::size_t>(g.axis)] = g.output;
        step(us(g.ticks), output);
    }

    void on_gradient_playback(const binfile::GradientPlayback &g) override
    {
        // Each row of the table becomes a step at that row's start, with all three axes taken from
        // the row.
        for (int64_t row = 0; row < g.rows; ++row) {
            std::array<double, 3> output{};
            for (int axis = 0; axis < 3; ++axis) output[static_cast<std::size_t>(axis)] = g.output(row, axis);
            step(us(g.row_start_ticks(row)), output);
        }
    }

    void end_pass(const binfile::PassEnd &end) override { timing_.pass_us = us(end.ticks); }

private:
    double us(int64_t ticks) const { return static_cast<double>(ticks) / timing_.ticks_per_us; }

    // A step whose outputs equal the last step's is dropped, and a change at the same time as the
    // last step overwrites that step. This keeps at most one step per instant, in time order.
    void step(double at_us, const std::array<double, 3> &output)
    {
        GradientStep &last = timing_.gradient.back();
        if (last.output == output) return;
        if (last.start_us == at_us)
            last.output = output;
        else
            timing_.gradient.push_back({at_us, output});
    }

    ProgramTiming &timing_;
};

}  // namespace

ProgramTiming program_timing(const binfile::Program &program)
{
    ProgramTiming timing;
    timing.ticks_per_us = program.header.clock_ticks_per_us;
    binfile::ScanMachine machine(program);
    TimingObserver observer(timing);
    machine.run(1, observer);

    // The pulse with the least positive length x amplitude becomes the 90-degree reference, and
    // each flip is scaled from it. For example, a pulse of the same amplitude and twice the length
    // gets 180 degrees, and a pulse of amplitude 0 gets 0. When no pulse has a positive area,
    // every flip stays 0 and p90_us and p90_amplitude keep their defaults.
    double least = 0.0;
    for (const RfPulse &p : timing.pulses) {
        const double area = p.length_us * p.amplitude;
        if (area > 0.0 && (least == 0.0 || area < least)) {
            least = area;
            timing.p90_us = p.length_us;
            timing.p90_amplitude = p.amplitude;
        }
    }
    for (RfPulse &p : timing.pulses) p.flip_deg = least > 0.0 ? 90.0 * p.length_us * p.amplitude / least : 0.0;
    return timing;
}

}  // namespace seqdata
