// seqsim's report of a run, as text or JSON (summary.h).
#include "summary.h"

#include "report/json_writer.h"

#include <sstream>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace seqsim {
namespace {

// Formats one double with a printf pattern into a 64-byte buffer; snprintf cuts anything longer to
// 63 characters, and the pattern must consume exactly one double.
std::string format(const char *pattern, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, v);
    return text;
}

std::string base_name(const std::string &path)
{
    // When the path has no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole
    // string comes back: "runs/cpmg.bin" gives "cpmg.bin", while a path ending in a slash gives
    // "".
    return path.substr(path.find_last_of('/') + 1);
}

// Where the echo tops lie: one line when every window agrees, else the first windows one by one.
std::vector<std::string> echo_lines(const Simulation &sim)
{
    std::vector<std::string> lines;
    // With no windows there is nothing to compare or describe, so one line stands for them all.
    if (sim.windows.empty()) {
        lines.push_back("no acquisition: the data set holds zeros");
        return lines;
    }
    const WindowReport &first = sim.windows.front();
    // Windows count as alike when each matches the first in kind and point count and, where an
    // echo was found, its top lies within 0.005 points of the first's; a window without an echo
    // skips the top check.
    bool alike = true;
    for (const WindowReport &w : sim.windows) {
        alike = alike && std::strcmp(w.kind(), first.kind()) == 0 && w.points == first.points &&
                (!w.echo.found || std::fabs(w.top_from_centre() - first.top_from_centre()) < 0.005);
    }
    auto describe = [](const WindowReport &w) {
        // The kind text picks the wording: "none", "fid" and "echo", with any other kind reported
        // as a top beyond the window. For an FID the top point is negated into the delay before
        // point 0, so a top at -3.5 points with a 2 us dwell reads "3.50 dwells (7.00 us)".
        if (std::strcmp(w.kind(), "none") == 0) return std::string("no signal");
        if (std::strcmp(w.kind(), "fid") == 0)
            return "FID: point 0 lies " + format("%.2f", -w.echo.top_point) + " dwells (" +
                   format("%.2f", -w.echo.top_point * w.dwell_us) + " us) after it starts";
        return std::string(std::strcmp(w.kind(), "echo") == 0 ? "echo top" : "echo top beyond the window") +
               " at point " + format("%.2f", w.echo.top_point) + ", " + format("%+.2f", w.top_from_centre()) +
               " points from the window's centre";
    };
    if (alike) {
        // The count suffix appears only with several windows, so a lone window reads as plain
        // text.
        lines.push_back(describe(first) + (sim.windows.size() > 1
                                               ? " (all " + std::to_string(sim.windows.size()) + " windows)"
                                               : ""));
        return lines;
    }
    // At most the first four windows are listed, numbered from 1; a fifth or later adds one line
    // pointing to the JSON output instead.
    for (std::size_t i = 0; i < sim.windows.size() && i < 4; ++i)
        lines.push_back("window " + std::to_string(i + 1) + ": " + describe(sim.windows[i]));
    if (sim.windows.size() > 4) lines.push_back("... (--json lists every window)");
    return lines;
}

}  // namespace

std::string summary_text(const Simulation &sim, const std::vector<EchoPoint> &echoes,
                         const WrittenFiles &files)
{
    // Lines come in a fixed order: header, scans, data set, receiver, window lines, the echo
    // range, and the files written. Each line is indented two spaces.
    std::string out = "seqsim: " + base_name(files.program) + " on \"" + sim.sample_name + "\"\n";
    // pass_us is in microseconds, so scaling by 1e-6 gives seconds per scan: 2500 us prints as
    // 0.0025 s.
    out += "  scans      " + std::to_string(sim.scans) + " (after " + std::to_string(sim.dummy_scans) +
           " dummy), " + format("%.6g", sim.pass_us * 1e-6) + " s a scan, " +
           format("%.6g", sim.simulated_s) + " s simulated\n";
    out += "  data set   " + std::to_string(sim.points_per_scan) +
           " points: " + std::to_string(sim.windows.size()) + " acquisition" +
           (sim.windows.size() == 1 ? "" : "s") + " of " + std::to_string(sim.data_points) + ", dwell " +
           format("%g", sim.dwell_us) + " us, " + (sim.accumulate ? "accumulated" : "not accumulated") +
           " by the pulse programmer\n";
    // frequency_mhz is already text and goes in as it stands.
    out += "  receiver   SF " + sim.frequency_mhz + " MHz (line " + std::to_string(sim.reference_line) +
           "), filter " +
           (sim.filter.found
                ? sim.filter.name + ", group delay " + format("%g", sim.filter.group_delay_us) + " us"
                : std::string("not found, no group delay")) +
           "\n";
    for (const std::string &line : echo_lines(sim)) out += "  windows    " + line + "\n";
    // The echo range needs at least two echoes and quotes only the first and the last; a single
    // echo shows no line.
    if (echoes.size() > 1)
        out += "  echoes     " + std::to_string(echoes.size()) + ", from " +
               format("%.6g", echoes.front().magnitude) + " at " + format("%.6g", echoes.front().time_s) +
               " s to " + format("%.6g", echoes.back().magnitude) + " at " +
               format("%.6g", echoes.back().time_s) + " s\n";
    // The points file is shown as given and the parameters file by its base name; echoes and svg
    // are listed only when set.
    out += "  written    " + files.points + ", " + base_name(files.parameters);
    if (!files.echoes.empty()) out += ", " + files.echoes;
    if (!files.svg.empty()) out += ", " + files.svg;
    out += "\n";
    return out;
}

std::string summary_json(const Simulation &sim, const std::vector<EchoPoint> &echoes,
                         const WrittenFiles &files)
{
    std::ostringstream text;
    // Keys are written in a fixed order into an indented object; the string stream collects it so
    // one newline can be appended at the end.
    report::JsonWriter j(text, report::JsonWriter::Layout::Indented);
    j.begin_object();
    j.field("program", sim.program_name).field("program_file", files.program);
    j.field("sample", sim.sample_name).field("sample_file", files.sample);
    j.field("scans", sim.scans).field("dummy_scans", sim.dummy_scans).field("passes", sim.passes);
    j.field("seed", sim.seed);
    j.field("points", static_cast<uint64_t>(sim.points_per_scan)).field("accumulate", sim.accumulate);
    j.field("acquisitions", static_cast<uint64_t>(sim.windows.size()));
    j.field("points_per_acquisition", sim.data_points).field("dwell_us", sim.dwell_us);
    j.key("filter");
    // The filter becomes JSON null when none was found, but group_delay_us is written either way.
    if (sim.filter.found)
        j.value(sim.filter.name);
    else
        j.null();
    j.field("group_delay_us", sim.filter.group_delay_us);
    // The frequency text is parsed with strtod; text that does not begin with a number yields 0.
    j.field("sf_mhz", std::strtod(sim.frequency_mhz.c_str(), nullptr))
        .field("reference_line", sim.reference_line);
    j.field("resonance_offset_hz", sim.resonance_offset_hz);
    j.field("scan_us", sim.pass_us).field("simulated_s", sim.simulated_s);
    j.key("excitation_us");
    // A negative excitation time is written as null.
    if (sim.excitation_us >= 0.0)
        j.value(sim.excitation_us);
    else
        j.null();
    j.field("largest_state_count", static_cast<uint64_t>(sim.largest_state_count));
    j.key("files").begin_object();
    j.field("points", files.points).field("parameters", files.parameters);
    // As in the text summary, echoes and svg are left out when empty.
    if (!files.echoes.empty()) j.field("echoes", files.echoes);
    if (!files.svg.empty()) j.field("svg", files.svg);
    j.end_object();
    j.key("windows").begin_array();
    for (std::size_t i = 0; i < sim.windows.size(); ++i) {
        const WindowReport &w = sim.windows[i];
        j.begin_object();
        // Windows are numbered from 1, as in the text; the top fields appear only when an echo was
        // found.
        j.field("index", static_cast<uint64_t>(i + 1));
        j.field("event_start_us", w.event_start_us).field("event_end_us", w.event_end_us);
        j.field("data_start_us", w.data_start_us).field("first_point_us", w.first_point_us);
        j.field("points", w.points).field("receiver_phase", w.receiver_phase);
        j.field("kind", w.kind());
        if (w.echo.found) {
            j.field("top_us", w.top_us());
            j.field("top_from_start_points", w.echo.top_point)
                .field("top_from_centre_points", w.top_from_centre());
        }
        // Echoes pair with windows by position, so only the first echoes.size() windows carry echo
        // fields, and echoes beyond the window count are not written.
        if (i < echoes.size()) {
            j.field("echo_point", echoes[i].point).field("echo_time_s", echoes[i].time_s);
            j.field("echo_magnitude", echoes[i].magnitude);
        }
        j.end_object();
    }
    j.end_array();
    j.key("warnings").begin_array();
    for (const std::string &w : sim.warnings) j.value(w);
    j.end_array();
    j.end_object();
    return text.str() + "\n";
}

}  // namespace seqsim
