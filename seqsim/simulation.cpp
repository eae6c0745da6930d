// Running a whole simulated experiment (simulation.h).
#include "seqsim/simulation.h"

#include "echo_timing.h"
#include "seqsim/data_set.h"
#include "noise.h"
#include "pass_recorder.h"
#include "seqsim/spin_system.h"

#include "binfile/layout.h"
#include "binfile/scan_machine.h"

#include <algorithm>
#include <cmath>

namespace seqsim {
namespace {

int lowest_line(uint32_t gates)
{
    for (int line = 1; line <= binfile::control::kMaxRfLine; ++line)
        if (gates & (1u << (line - 1))) return line;
    return 0;
}

// The line of RF channel 1: the line the first RF1 pulse gates (the event before the reference
// cell), else the first line any event of the scan gates, else line 1.
int reference_line(const binfile::Program &program)
{
    const binfile::EventTable &table = program.table;
    // The cell two before the reference cell is looked up only when holds_cell confirms the table
    // has it. Otherwise the search falls through to the scan's events.
    const int cell = program.header.reference_cell - 2;
    if (table.holds_cell(cell)) {
        const int line = lowest_line(table.events[table.index_of_cell(cell)].lines.rf_gates);
        if (line > 0) return line;
    }
    // The loop is bounded by both scan_end and the table's size, so a scan_end past the last event
    // stops at the last event.
    for (std::size_t i = table.scan_start; i <= table.scan_end && i < table.events.size(); ++i) {
        const int line = lowest_line(table.events[i].lines.rf_gates);
        if (line > 0) return line;
    }
    return 1;
}

// The 32-bit tuning word of a transmitter line, or -1 when the header has none for it.
int64_t tuning_word(const binfile::CompiledFile &file, int line)
{
    if (file.hardware_type() == binfile::value::kHardwareFourChannel) {
        if (line < 1 || line > 9) return -1;
        return file.at(binfile::kType3TransmitterWords[line - 1]);
    }
    if (line < 1 || line > 4) return -1;
    return file.at(binfile::word::kTransmitterTuningBase + line);
}

// %g keeps six significant digits, so a dwell of 12.5 prints as "12.5". A 32-byte buffer holds any
// %g text of a double.
std::string number_text(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

// A half-point margin decides the kind. With 256 points, a top at 255.4 is "echo", 255.7 is
// "after", and -0.6 is "fid".
const char *WindowReport::kind() const
{
    if (!echo.found) return "none";
    if (echo.top_point < -0.5) return "fid";
    if (echo.top_point > points - 0.5) return "after";
    return "echo";
}

Simulation simulate(const binfile::Program &program, const std::string &program_path, const Sample &sample,
                    const SimulationOptions &options)
{
    const binfile::Header &header = program.header;
    Simulation sim;
    // When the path has no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole
    // path becomes the name.
    std::string name = program_path.substr(program_path.find_last_of('/') + 1);
    // Requiring dot > 0 leaves a name such as ".seq" whole. "run.v2.bin" becomes "run.v2".
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    sim.program_name = name;
    sim.sample_name = sample.name;
    sim.seed = options.seed;
    sim.scans = header.scans;
    // A negative dummy-scan count runs as 0 with a warning, whereas fewer than one scan throws.
    sim.dummy_scans = std::max(header.dummy_scans, 0);
    sim.data_points = header.data_points;
    sim.dwell_us = header.dwell_us;
    sim.accumulate = header.accumulate_word != 0;
    if (header.dummy_scans < 0)
        sim.warnings.push_back("the program asks for " + std::to_string(header.dummy_scans) +
                               " dummy scans; none are run");
    if (header.scans < 1)
        throw SimulationError("the program runs no scans (NS is " + std::to_string(header.scans) + ")");
    // The sign is checked before the cast to size_t, since a negative count would otherwise become
    // a huge size.
    if (header.points_per_scan < 0 || static_cast<std::size_t>(header.points_per_scan) > kDataLinkMaxPoints)
        throw SimulationError("the data set would hold " + std::to_string(header.points_per_scan) +
                              " points; the data link takes at most " + std::to_string(kDataLinkMaxPoints));
    sim.points_per_scan = static_cast<std::size_t>(header.points_per_scan);

    // The receiver's filter: its name for the host and its group delay for the signal times.
    FilterWords words;
    words.decimation = program.file.at(binfile::word::kDecimation1);
    words.drop_points = program.file.at(binfile::word::kDropPoints1);
    words.filter_control = program.file.at(binfile::word::kFilterControl1);
    words.dwell_us = header.dwell_us;
    words.hardware_type = header.hardware_type;
    sim.filter = find_filter(words);
    // A program with no data points needs no filter, so a missing match is only reported when
    // points are acquired.
    if (!sim.filter.found && header.data_points > 0)
        sim.warnings.push_back(
            "no file in the filters folder gives this program's filter words and dwell time of " +
            number_text(header.dwell_us) + " us; the group delay is taken as 0");
    // When several filter files match, they are listed comma-separated, and the name find_filter
    // chose is the one used.
    if (sim.filter.matching.size() > 1) {
        std::string names;
        for (const std::string &n : sim.filter.matching) names += (names.empty() ? "" : ", ") + n;
        sim.warnings.push_back("the filter files " + names + " all give this program's filter words; " +
                               sim.filter.name + " is taken");
    }

    // Frequencies: each line's from its tuning word; the rotating frame and the receiver at the
    // line of RF channel 1; the sample's resonance at larmor_mhz, or there.
    RecorderSettings settings;
    settings.ticks_per_us = header.clock_ticks_per_us;
    // Each line's frequency is word × transmitter clock / kTransmitterTuningFull, indexed by the
    // line number itself. Lines without a word keep the default value RecorderSettings gives them.
    for (int line = 1; line <= binfile::control::kMaxRfLine; ++line) {
        const int64_t word = tuning_word(program.file, line);
        if (word >= 0)
            settings.line_frequency_hz[static_cast<std::size_t>(line)] =
                static_cast<double>(word) * header.transmitter_clock_hz /
                binfile::value::kTransmitterTuningFull;
    }
    sim.reference_line = reference_line(program);
    // A reference line without a tuning word gets that default frequency here, and its
    // frequency_mhz text is "0".
    settings.reference_frequency_hz =
        settings.line_frequency_hz[static_cast<std::size_t>(sim.reference_line)];
    const int64_t reference_word = tuning_word(program.file, sim.reference_line);
    sim.frequency_mhz =
        reference_word >= 0
            ? frequency_from_tuning_word(static_cast<uint32_t>(reference_word), header.transmitter_clock_hz)
            : "0";
    // For example, a Larmor frequency of 100.001 MHz against a 100 MHz reference gives an offset
    // of 1000 Hz. A sample without larmor_mhz resonates at the reference, so the offset is 0.
    sim.resonance_offset_hz =
        sample.larmor_mhz ? *sample.larmor_mhz * 1e6 - settings.reference_frequency_hz : 0.0;
    settings.group_delay_us = sim.filter.group_delay_us;
    settings.p90_us = sample.p90_us;
    settings.at_rfa = sample.at_rfa;
    settings.data_points = sim.points_per_scan;

    // The quantum is half a clock tick in seconds. At 80 ticks per us it is 0.5e-6 / 80 = 6.25 ns.
    const double quantum_s = 0.5e-6 / header.clock_ticks_per_us;
    SpinSystem spins(sample, quantum_s, sim.resonance_offset_hz);
    binfile::ScanMachine machine(program, options.max_events);
    PassRecorder recorder(settings);
    sim.data.assign(sim.points_per_scan, std::complex<double>());
    // The receiver offset is added equally to the real and the imaginary part.
    const Complex dc(sample.receiver_offset, sample.receiver_offset);
    int64_t run_ticks = 0;
    int outside = 0;
    std::size_t received = 0;  // points a scan fills; the rest of the data set is never received
    // The sum is taken in 64 bits so that dummy scans plus scans cannot overflow an int.
    const int64_t passes = int64_t{sim.dummy_scans} + sim.scans;
    for (int64_t pass = 1; pass <= passes; ++pass) {
        // The machine runs one scan into the recorder, and run_pass then plays that scan's
        // timeline on the spins. The spins carry their state from pass to pass, so dummy scans
        // still shape the stored ones.
        machine.run(1, recorder);
        run_ticks += recorder.pass_ticks();
        // The budget is checked once, after the first pass, taking its event count for every scan.
        // For example, 5000 events × 20 passes = 100000 is compared with max_events.
        if (pass == 1 && machine.events_run() * passes > options.max_events)
            throw SimulationError("the run would execute " + std::to_string(machine.events_run()) +
                                  " events a scan, " + std::to_string(machine.events_run() * passes) +
                                  " in all; seqsim runs at most " + std::to_string(options.max_events));
        const bool stored = pass > sim.dummy_scans;
        // The first stored scan tells where the echoes lie; they lie there in every scan.
        const bool first_stored = pass == sim.dummy_scans + 1;
        // Dummy passes get an empty span, so they evolve the spins but store nothing.
        const PassResult result =
            run_pass(spins, recorder.timeline(), stored ? std::span<Complex>(sim.data) : std::span<Complex>(),
                     dc, first_stored);
        sim.largest_state_count = std::max(sim.largest_state_count, spins.state_count());
        if (!stored) continue;
        // Only stored passes count towards the points-outside warning, and the largest count of
        // any pass is kept.
        outside = std::max(outside, result.points_outside);
        if (!first_stored) continue;
        sim.pass_us = static_cast<double>(recorder.pass_ticks()) / header.clock_ticks_per_us;
        sim.excitation_us = recorder.first_pulse_centre_us();
        const PassTimeline &timeline = recorder.timeline();
        std::vector<TimedPulse> pulses;
        // A pulse's time is the centre of its RF step, (start + half its length) in quanta, times
        // the quantum.
        for (const TimelineStep &step : timeline.steps)
            if (step.rf)
                pulses.push_back({(static_cast<double>(step.start_quanta) + 0.5 * static_cast<double>(step.quanta)) *
                                      quantum_s,
                                  step.pulse.nutation_rad});
        std::vector<TimedWindow> timed_windows;
        for (const AcquisitionWindow &window : timeline.windows)
            timed_windows.push_back({window.first_point_s, window.dwell_s, window.points});
        const std::vector<std::optional<double>> train_tops = train_echo_tops(pulses, timed_windows);
        // The windows, the recorder's places, the result's echoes and train_tops are all read at
        // the same index w.
        for (std::size_t w = 0; w < timeline.windows.size(); ++w) {
            const AcquisitionWindow &window = timeline.windows[w];
            const WindowPlace &place = recorder.places()[w];
            WindowReport report;
            report.event_start_us = place.event_start_us;
            report.event_end_us = place.event_end_us;
            report.data_start_us = place.data_start_us;
            report.first_point_us = window.first_point_s * 1e6;
            report.dwell_us = window.dwell_s * 1e6;
            report.points = window.points;
            report.data_offset = window.data_offset;
            report.receiver_phase = window.receiver_phase;
            report.echo = result.echoes[w];
            report.train_top_point = train_tops[w];
            sim.windows.push_back(report);
            // A window with a negative point count adds nothing to received.
            received += static_cast<std::size_t>(std::max(window.points, 0));
        }
        const std::size_t acquired = recorder.acquired_points();
        if (acquired != sim.points_per_scan)
            sim.warnings.push_back("a scan acquires " + std::to_string(acquired) +
                                   " points where the program's " + "points per scan (word 88) are " +
                                   std::to_string(sim.points_per_scan) +
                                   (acquired > sim.points_per_scan ? "; the points beyond are not stored"
                                                                   : "; the rest of the data set stays 0"));
    }
    sim.passes = static_cast<int>(passes);
    // Ticks divided by ticks per us give microseconds, and × 1e-6 gives seconds.
    sim.simulated_s = static_cast<double>(run_ticks) / header.clock_ticks_per_us * 1e-6;
    if (outside > 0)
        sim.warnings.push_back(std::to_string(outside) +
                               " points of a scan have signal times (their output " +
                               "time less the group delay) outside the pass; they are taken at its edge");
    for (const std::string &note : recorder.notes()) sim.warnings.push_back(note);

    // Noise goes only onto the received points, capped at the data size. Its amplitude grows with
    // the square root of the scan count, as independent noise summed over the scans does. The seed
    // makes the noise repeatable.
    add_noise(std::span<std::complex<double>>(sim.data).first(std::min(received, sim.data.size())),
              sample.noise * std::sqrt(static_cast<double>(sim.scans)), options.seed);
    return sim;
}

}  // namespace seqsim
