// Recording one pass of a compiled program's scan loop, for timing tests.
#include "scan_record.h"

#include "binfile/layout.h"
#include "binfile/program.h"
#include "binfile/scan_machine.h"

#include <gtest/gtest.h>

namespace {

// ScanMachine calls on_event once per executed event, in order. on_gradient_playback therefore
// finds the gradient's set-up events already in record_.events.
class Recorder : public binfile::ScanObserver {
public:
    Recorder(ScanRecord &record, int rf_line) : record_(record), rf_line_(rf_line) {}

    // A pulse opens on a gated event that follows an ungated one and grows with every further
    // gated event. It takes the last transmitter-phase opcode seen since the previous pulse
    // opened; the opcode is reset to 0 so that a pulse without one records 0.
    void on_event(const binfile::ExecutedEvent &e) override
    {
        const binfile::Event &event = e.event;
        record_.events.push_back({event.cell,
                                  e.start_ticks,
                                  e.ticks,
                                  {event.control, event.opcode, event.ticks, event.argument},
                                  event.lines.rf_gates});
        if (event.op.kind == binfile::OpKind::TransmitterPhase) phase_opcode_ = event.opcode;
        const bool gated = event.lines.gate(rf_line_);
        if (gated && !in_pulse_) {
            record_.rf_pulses.push_back({e.start_ticks, e.start_ticks, event.cell});
            record_.tx_phase_opcodes.push_back(phase_opcode_);
            phase_opcode_ = 0;
        }
        // back() exists here: either a pulse has just been pushed or in_pulse_ was already true.
        if (gated) record_.rf_pulses.back().end_ticks = e.end_ticks();
        in_pulse_ = gated;
    }

    void on_receiver_window(const binfile::ReceiverWindow &w) override
    {
        record_.acquisitions.push_back({w.start_ticks, w.end_ticks, w.event.cell});
    }

    // Walks back over the events that start at or after the set-up start and keeps the earliest
    // one's cell. The walk stops at the first event that starts earlier, so first_cell falls back
    // to the playback event's own cell when no set-up event is recorded.
    void on_gradient_playback(const binfile::GradientPlayback &g) override
    {
        int first_cell = g.event.cell;
        for (auto it = record_.events.rbegin();
             it != record_.events.rend() && it->start_ticks >= g.setup_start_ticks; ++it)
            first_cell = it->cell;
        record_.gradients.push_back({g.setup_start_ticks, g.end_ticks(), first_cell});
        // The X amplitude is taken only when bit 0 of setup_axes is set; otherwise 0 is stored.
        record_.gradient_amplitudes.push_back((g.setup_axes & 1u) ? g.amplitude[0] : 0);
    }

    // This is the only place complete becomes true, so a pass that stops early leaves it false.
    void end_pass(const binfile::PassEnd &end) override
    {
        record_.total_ticks = end.ticks;
        record_.complete = true;
    }

private:
    ScanRecord &record_;
    const int rf_line_;
    uint32_t phase_opcode_ = 0;
    bool in_pulse_ = false;
};

}  // namespace

// The record is filled by reference. If binfile throws, the events recorded before the throw stay
// in it, complete is cleared, and ADD_FAILURE fails the test without stopping it.
ScanRecord record_scan(const binfile::FileWords &image, int rf_line)
{
    ScanRecord record;
    try {
        const binfile::Program program = binfile::load_program(image);
        Recorder recorder(record, rf_line);
        binfile::ScanMachine(program).run(1, recorder);
    } catch (const binfile::Error &error) {
        record.complete = false;
        ADD_FAILURE() << "the compiled program does not run: " << error.what();
    }
    return record;
}

std::vector<Span> ScanRecord::pulses(uint32_t lines) const
{
    std::vector<Span> spans;
    bool open = false;
    for (const RecordedEvent &e : events) {
        const bool on = (e.rf_gates & lines) != 0;
        if (on && open) {
            spans.back().end_ticks = e.start_ticks + e.ticks;
        } else if (on) {
            spans.push_back({e.start_ticks, e.start_ticks + e.ticks, e.cell});
        }
        open = on;
    }
    return spans;
}

double echo_point_ticks(const Span &acquisition, const binfile::FileWords &image)
{
    const double ticks_per_us = image.word(binfile::word::kEventClock);
    // For example, 100 points x 10 us x 100 ticks per us gives 100000 ticks, so the centre lies
    // 50000 ticks before the end.
    const double acq_ticks = image.word(binfile::word::kDataPoints) * image.dwell_us() * ticks_per_us;
    return static_cast<double>(acquisition.end_ticks) - acq_ticks / 2;
}
