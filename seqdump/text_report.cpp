/* Printing the header, the event table and the scan timeline of a compiled program as text. */
#include "seqdump/text_report.h"

#include "format_text.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace seqdump {

using namespace binfile;

namespace {

// Indents by two spaces and pads the name to 26 columns, so every value starts at column 29
// whatever the name's length.
void row(std::ostream &out, const std::string &name, const std::string &value)
{
    out << format_text("  %-26s %s\n", name.c_str(), value.c_str());
}

// The separator goes only after text that is not empty. No parts give an empty string, and an
// empty first part also drops the separator before the second, so {"", "a"} gives "a".
std::string join(const std::vector<std::string> &parts, const char *separator)
{
    std::string text;
    for (const auto &part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// Only types 2 and 3 get their own names; any other number prints as standard, for example 4 gives
// "4 (standard)".
std::string hardware_name(int type)
{
    switch (type) {
    case 2: return "2 (40 MHz event clock)";
    case 3: return "3 (four-channel)";
    default: return std::to_string(type) + " (standard)";
    }
}

// A negative phase means none was set. Otherwise the phase counts quarter turns, so phase 3 in
// list 1 gives "phase 3 (270 deg, list 1)".
std::string phase_text(int phase, int list)
{
    if (phase < 0) return "phase unset";
    return format_text("phase %d (%d deg, list %d)", phase, phase * 90, list);
}

// Appends one bracket for each enclosing loop, each with two leading spaces, for example "  [loop
// 282-292 pass 3/8]". No loops give an empty string.
std::string loops_text(const std::vector<LoopPass> &loops)
{
    std::string text;
    for (const LoopPass &l : loops) {
        text += format_text("  [loop %d-%d pass %lld/%lld]", l.start_cell, l.end_cell,
                            static_cast<long long>(l.pass), static_cast<long long>(l.count));
    }
    return text;
}

// Puts every raw value and every word number of the list into one row. Raw values 10 and 11 in
// words 4 and 5 give "10 11   (words 4, 5)".
void print_words(std::ostream &out, const std::string &name, const std::vector<NamedWord> &words)
{
    std::vector<std::string> values, numbers;
    for (const NamedWord &w : words) {
        values.push_back(std::to_string(w.raw));
        numbers.push_back(std::to_string(w.word));
    }
    row(out, name, join(values, " ") + "   (words " + join(numbers, ", ") + ")");
}

}  // namespace

// Transmitter phase, data transfer and gradient line arguments print in hex. A gradient amplitude
// goes through signed_argument so a negative amplitude keeps its sign. Any other opcode prints in
// hex only when its receiver line is set, and in decimal otherwise.
std::string format_argument(const Event &e)
{
    switch (e.op.kind) {
    case OpKind::TransmitterPhase:
    case OpKind::DataTransfer:
    case OpKind::GradientLine: return format_text("0x%X", e.argument);
    case OpKind::GradientAmplitude: return std::to_string(e.signed_argument());
    default:
        if (e.lines.receiver) return format_text("0x%X", e.argument);
        return std::to_string(e.argument);
    }
}

// Rows come in a fixed order. List fields repeat their label once per entry. Reference value,
// forced data set-up and long loops get a row only when nonzero.
void print_header(std::ostream &out, const ProgramDump &dump)
{
    const Header &h = dump.header;
    out << "Header of " << dump.name << " (" << dump.file.size_bytes << " bytes)\n";
    row(out, "hardware type", hardware_name(h.hardware_type) + "   (word 4008)");
    row(out, "event clock", format_text("%d ticks per us   (word 4003)", h.clock_ticks_per_us));
    row(out, "DDS clocks",
        format_text("transmitter %g MHz, receiver %g MHz", h.transmitter_clock_hz / 1e6,
                    h.receiver_clock_hz / 1e6));
    row(out, "scans (NS)", format_text("%d   (word 27)", h.scans));
    row(out, "dummy scans (DS)", format_text("%d   (word 39)", h.dummy_scans));
    row(out, "data points (SI)", format_text("%d   (word 19)", h.data_points));
    row(out, "dwell time",
        format_text("%.6g us, spectral width %.6g Hz, acquisition time %.6g us   (words 4004, 4005)",
                    h.dwell_us, h.spectral_width_hz, h.acquisition_time_us));
    for (const NamedWord &f : h.transmitter_frequencies) {
        row(out, "transmitter frequency",
            format_text("%s: %.6f MHz   (word %d = 0x%08llX)", f.name.c_str(), f.value, f.word,
                        static_cast<unsigned long long>(f.raw)));
    }
    for (const NamedWord &f : h.receiver_frequencies) {
        row(out, "receiver frequency",
            format_text("%s: %.6f MHz   (word %d = 0x%08llX)", f.name.c_str(), f.value, f.word,
                        static_cast<unsigned long long>(f.raw)));
    }
    for (const NamedWord &a : h.rf_amplitudes)
        row(out, "RF amplitude",
            format_text("%s: %lld   (word %d)", a.name.c_str(), static_cast<long long>(a.raw), a.word));
    // The gain code's raw word is tested for kGainFlag, and the note is added only when that bit
    // is clear.
    for (const NamedWord &g : h.gain_codes) {
        row(out, "receiver gain code",
            format_text("%s: %.0f%s   (word %d = 0x%llX)", g.name.c_str(), g.value,
                        (g.raw & binfile::value::kGainFlag) ? "" : ", gain flag missing", g.word,
                        static_cast<unsigned long long>(g.raw)));
    }
    print_words(out, "decimation words (CIC-1)", h.decimation_words);
    print_words(out, "drop-point words (DP-1)", h.drop_point_words);
    print_words(out, "filter control words", h.filter_control_words);
    std::vector<std::string> counts;
    for (const NamedWord &c : h.loop_counts)
        counts.push_back(format_text("%s %.0f", c.name.c_str(), c.value));
    row(out, "loop counts (passes)", join(counts, ", ") + "   (words 30-33, 106, 107 hold count - 1)");
    row(out, "points per scan", format_text("%d   (word 88)", h.points_per_scan));
    row(out, "transfer divider", format_text("%d   (word 4095)", h.transfer_divider));
    row(out, "accumulate",
        format_text("%s   (word 101 = 0x%X)", h.accumulate_word ? "yes" : "no", h.accumulate_word));
    row(out, "receiver channel",
        h.receiver_channel ? std::to_string(h.receiver_channel) : std::string("none"));
    row(out, "channel mask", format_text("0x%X   (word 4009)", h.channel_mask));
    row(out, "trigger point",
        format_text("cell %d, %s", h.trigger_cell,
                    h.waits_for_trigger ? "waits for the external trigger" : "no trigger wait"));
    row(out, "reference cell", format_text("%d   (word 4002)", h.reference_cell));
    if (h.reference_value)
        row(out, "reference value",
            format_text("0x%016llX", static_cast<unsigned long long>(h.reference_value)));
    if (h.force_setting) row(out, "forced data set-up", format_text("%d   (word 4094)", h.force_setting));
    if (h.long_loops) row(out, "loop slots 4, 5 in use", "word 4001 = 12000");
    row(out, "shims X, Y, Z",
        format_text("%lld, %lld, %lld   (words 103-105)", static_cast<long long>(h.shims[0].raw),
                    static_cast<long long>(h.shims[1].raw), static_cast<long long>(h.shims[2].raw)));
    for (const PhaseList &list : h.phase_lists) {
        // Each phase list takes two consecutive words starting at 478, so list 3 is words 484 and
        // 485.
        const int low = 478 + 2 * list.list;
        // A list with steps shows its step text padded to 10 columns. An empty list prints only
        // when its step word is nonzero, and is left out otherwise.
        if (list.length > 0) {
            row(out, format_text("phase list %d", list.list),
                format_text("%-10s %d steps   (words %d, %d = 0x%llX)", list.steps.c_str(), list.length, low,
                            low + 1, static_cast<unsigned long long>(list.step_word)));
        } else if (list.step_word) {
            row(out, format_text("phase list %d", list.list),
                format_text("not used   (words %d, %d = 0x%llX)", low, low + 1,
                            static_cast<unsigned long long>(list.step_word)));
        }
    }
    row(out, "table memory",
        format_text("%d words in %zu blocks   (word 4000)", h.table_words, dump.file.table_blocks()));
}

// For each event, first prints a "+" header for each loop whose body starts at that cell, then the
// event's own row, indented by one bar per enclosing loop.
void print_events(std::ostream &out, const ProgramDump &dump)
{
    const EventTable &table = dump.table;
    out << format_text("Event table: %zu events, cells %d to %d, %d ticks per us\n", table.events.size(),
                       table.events.front().cell, table.events.back().cell, table.clock);
    out << "   cell  duration (us)          ticks opcode                              argument  lines\n";
    for (const Event &e : table.events) {
        std::string bars;
        for (int d = 0; d < e.depth; ++d) bars += "| ";
        // Open the loops whose body starts here, outermost (latest end) first.
        std::vector<const Loop *> opening;
        for (const Loop &loop : table.loops) {
            if (loop.start_cell == e.cell) opening.push_back(&loop);
        }
        std::sort(opening.begin(), opening.end(),
                  [](const Loop *a, const Loop *b) { return a->end_cell > b->end_cell; });
        // e.depth already counts the loops that open at this cell, so the first header is drawn
        // that many levels shallower and each header goes one level deeper. In the test, cell 282
        // has depth 2 with one loop opening, so the slot 0 header gets one bar.
        int depth = e.depth - static_cast<int>(opening.size());
        for (const Loop *loop : opening) {
            std::string what;
            switch (loop->kind) {
            case LoopKind::Scan:
                what = format_text("scan loop, %lld scans", static_cast<long long>(loop->count));
                break;
            case LoopKind::Counted:
                what =
                    format_text("loop slot %d, %lld passes", loop->slot, static_cast<long long>(loop->count));
                break;
            case LoopKind::Epilogue:
                what = format_text("epilogue loop, %lld passes", static_cast<long long>(loop->count));
                break;
            }
            std::string outer;
            for (int d = 0; d < depth; ++d) outer += "| ";
            out << "  " << outer
                << format_text("+ %s: cells %d to %d\n", what.c_str(), loop->start_cell, loop->end_cell);
            ++depth;
        }
        // Events that play rows show rows times ticks per row, for example "16 x 200"; other
        // events show plain ticks.
        std::string ticks = std::to_string(e.ticks);
        if (e.playback_rows > 0)
            ticks = format_text("%lld x %d", static_cast<long long>(e.playback_rows), e.ticks);
        std::string note;
        // One cell can be both trigger point and reference cell, so the reference note is appended
        // after the trigger note.
        if (e.cell == dump.header.trigger_cell) note = "   <- trigger point";
        if (e.cell == dump.header.reference_cell) note += "   <- reference cell";
        const std::string lines = join(control_line_names(e.lines), ", ");
        // The duration column converts total ticks with table.us. The ticks column is
        // right-aligned in 14 columns, the name padded to 26 and the argument right-aligned in 10,
        // and "-" stands for no control lines. The test's row 292, 500 ticks, shows 5.000 us.
        out << "  " << bars
            << format_text("%5d %14.3f %14s %6u %-26s %10s  %s%s\n", e.cell, table.us(e.total_ticks()),
                           ticks.c_str(), e.opcode, e.op.name.c_str(), format_argument(e).c_str(),
                           lines.empty() ? "-" : lines.c_str(), note.c_str());
    }
}

// Gathers RF pulses, acquisitions and gradient pulses into one list of text lines keyed by start
// time, orders them by start, and ends with the scan's total length.
void print_scan(std::ostream &out, const ProgramDump &dump)
{
    const ScanTimeline &scan = dump.scan;
    out << format_text("Scan run (pass %d of the scan loop): cells %d to %d, %zu events executed\n",
                       scan.pass, scan.start_cell, scan.end_cell, scan.steps.size());
    out << "  t = 0 at the start of the trigger point; times in us\n";
    out << "        start        centre           end  what\n";
    // The start time is kept only for ordering; the text already holds all the printed columns.
    struct Line {
        double start;
        std::string text;
    };
    std::vector<Line> lines;
    for (const RfPulse &p : scan.rf_pulses) {
        std::string text =
            format_text("%13.3f %13.3f %13.3f  RF pulse line %d, %.3f us, %s", p.start_us, p.centre_us,
                        p.end_us, p.line, p.duration_us, phase_text(p.phase, p.phase_list).c_str());
        // The enable lead is shown only when positive, and "shaped" only for shaped pulses.
        if (p.enable_lead_us > 0) text += format_text(", enable lead %.3f us", p.enable_lead_us);
        if (p.shaped) text += ", shaped";
        text += format_text(", cell %d", p.first_cell) + loops_text(p.loops);
        lines.push_back({p.start_us, text});
    }
    for (const Acquisition &a : scan.acquisitions) {
        std::string text =
            format_text("%13.3f %13.3f %13.3f  acquisition %.3f us (lead %.3f, data from %.3f), receiver %s",
                        a.start_us, a.centre_us, a.end_us, a.duration_us, a.lead_us, a.data_start_us,
                        phase_text(a.receiver_phase, a.receiver_list).c_str());
        if (a.channel) text += format_text(", channel %d", a.channel);
        if (a.accumulate) text += ", accumulate";
        text += format_text(", cell %d", a.cell) + loops_text(a.loops);
        lines.push_back({a.start_us, text});
    }
    // ax.axis indexes this table, so it is read as 0 for X, 1 for Y and 2 for Z.
    static const char *const kAxis[] = {"X", "Y", "Z"};
    for (const GradientPulse &g : scan.gradient_pulses) {
        std::vector<std::string> axes;
        for (const GradientAxis &ax : g.axes) {
            // An axis driven from a line is named by that line; a negative line means a fixed
            // amplitude, which is printed instead.
            std::string axis = ax.line >= 0 ? format_text("%s line %d", kAxis[ax.axis], ax.line)
                                            : format_text("%s %d", kAxis[ax.axis], ax.amplitude);
            axis +=
                format_text(" (samples %d..%d, holds %.6g)", ax.first_sample, ax.last_sample, ax.end_value);
            axes.push_back(axis);
        }
        // A gradient pulse has no centre time, so a blank 13-column field keeps its start and end
        // under the right headings. "no axis" appears when the pulse has no axes.
        const std::string text =
            format_text(
                "%13.3f %13s %13.3f  gradient pulse %.3f us: %s; %lld rows x %lld ticks = %.3f us, cell %d",
                g.start_us, "", g.end_us, g.duration_us, axes.empty() ? "no axis" : join(axes, ", ").c_str(),
                static_cast<long long>(g.rows), static_cast<long long>(g.ticks_per_row), g.playback_us,
                g.cell) +
            loops_text(g.loops);
        lines.push_back({g.start_us, text});
    }
    // The stable sort keeps equal start times in the order they were added: RF pulses, then
    // acquisitions, then gradient pulses.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line &a, const Line &b) { return a.start < b.start; });
    for (const Line &line : lines) out << line.text << "\n";
    out << format_text("  scan length %.3f us (%lld ticks)\n", scan.total_us,
                       static_cast<long long>(scan.total_ticks));
}

}  // namespace seqdump
