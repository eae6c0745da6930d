// seqdata: reads a data set against the compiled program that acquired it and prints one X-Y
// line per acquisition window (or per point), which curvan reads as it is.
#include "command_options.h"
#include "data_input.h"
#include "echo_tops.h"
#include "extraction.h"
#include "program_timing.h"

#include "report/json_writer.h"
#include "tessora/version.h"

#include "binfile/errors.h"
#include "binfile/program.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: seqdata PROGRAM.bin [DATA] [--points top|mean N|first|all] [--phase auto|none|DEGREES]\n"
    "               [--part real|magnitude] [--json]\n"
    "  Prints one \"X Y\" line per acquisition window of the data set that PROGRAM.bin acquired:\n"
    "  X the time of the point from the centre of the scan's first RF pulse in seconds, Y its value.\n"
    "  DATA     a MAT-file written by matexport; without it, the host's current data set\n"
    "           through the data link\n"
    "  --points top     the point at the echo top, from the program's timing (default)\n"
    "           mean N  the mean of N points centred on the echo top\n"
    "           first   the first point of each window\n"
    "           all     every point of every window\n"
    "  --phase  auto    one zero-order phase that puts the signal into the real part (default)\n"
    "           none    the data as they are; DEGREES: that phase\n"
    "  --part   real    the real part after the phase (default)\n"
    "           magnitude  the magnitude: never negative, so biased upwards where the signal is\n"
    "                   weak against the noise (at a signal of 0 its mean is 1.25 noise deviations)\n"
    "  --json   the points, the phase and the noise deviation as one JSON object\n"
    "  --version  print the suite's version and nothing else\n"
    "  The phase and the noise deviation go to standard error.\n";

// Status 2 marks a command-line error. The message comes first on standard error, then the whole
// usage.
int usage_error(const std::string &message)
{
    std::fprintf(stderr, "seqdata: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Gives the name written as "points" in the JSON; PointChoice::Top, and any value not listed,
// falls to "top".
const char *points_name(const seqdata::ExtractOptions &o)
{
    switch (o.points) {
    case seqdata::PointChoice::Mean: return "mean";
    case seqdata::PointChoice::First: return "first";
    case seqdata::PointChoice::All: return "all";
    default: return "top";
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // Arguments are handled in order, and the first --help, --version or unknown option ends the
    // loop. So "seqdata --bogus --help" reports the unknown option and never prints the help.
    std::vector<std::string> args(argv + 1, argv + argc);
    seqdata::ExtractOptions options;
    bool json = false;
    std::vector<std::string> positional;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string &a = args[i];
            if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            }
            if (a == "--version") return tessora_print_version(argv[0]);
            if (a == "--json") {
                json = true;
            } else if (seqdata::take_extract_option(args, i, options)) {
            } else if (a.size() > 1 && a[0] == '-') {
                return usage_error("unknown option " + a);
            } else {
                positional.push_back(a);
            }
        }
    } catch (const std::invalid_argument &e) {
        return usage_error(e.what());
    }
    // The first positional is the compiled program and the optional second is a MAT-file; none, or
    // more than two, is a usage error.
    if (positional.empty() || positional.size() > 2) return usage_error("give a compiled program and at most one MAT-file");

    const std::string &program_path = positional[0];
    try {
        const binfile::Program program = binfile::read_program(program_path);
        // The timing of pass 1 feeds the search for echo tops, and a program without acquisition
        // windows stops here, before any data set is read.
        const seqdata::ProgramTiming timing = seqdata::program_timing(program);
        const seqdata::ProgramWindows windows = seqdata::echo_top_points(program, timing);
        if (windows.windows.empty()) throw seqdata::DataError(program_path + ": the program acquires nothing");
        const seqdata::DataSet data =
            positional.size() == 2 ? seqdata::read_mat_file(positional[1]) : seqdata::read_data_link();
        const seqdata::Extraction e = seqdata::extract(data, windows, options);

        // The phase and the noise go to standard error in both output modes, so standard output
        // carries only the X-Y lines or the JSON.
        std::fprintf(stderr, "seqdata: phase %s degrees%s, noise deviation %s\n",
                     seqdata::number_text(e.phase_deg).c_str(),
                     options.phase_deg ? " (given)" : options.phase_none ? " (none)" : " (auto)",
                     seqdata::number_text(e.noise).c_str());
        if (json) {
            std::ostringstream out;
            report::JsonWriter w(out, report::JsonWriter::Layout::Indented);
            w.begin_object();
            w.field("program", program_path);
            w.field("data", positional.size() == 2 ? positional[1] : std::string("data link"));
            w.field("points", points_name(options));
            // mean_points is written only when the mean is chosen, since N has no meaning
            // otherwise.
            if (options.points == seqdata::PointChoice::Mean) w.field("mean_points", options.mean_points);
            w.field("part", options.part == seqdata::Part::Magnitude ? "magnitude" : "real");
            w.field("phase_deg", e.phase_deg);
            w.field("phase", options.phase_deg ? "given" : options.phase_none ? "none" : "auto");
            w.field("noise", e.noise);
            w.key("x").begin_array();
            for (double v : e.x) w.value(v);
            w.end_array();
            w.key("y").begin_array();
            for (double v : e.y) w.value(v);
            w.end_array();
            w.end_object();
            out << '\n';
            std::fputs(out.str().c_str(), stdout);
        } else {
            std::fputs(seqdata::xy_text(e.x, e.y).c_str(), stdout);
        }
        // A write error that the buffered fputs kept hidden, such as a full disk, shows up when
        // stdout is flushed, and the program then ends with status 1.
        if (std::fflush(stdout) != 0) {
            std::perror("seqdata: cannot write the output");
            return 1;
        }
    } catch (const seqdata::DataError &e) {
        std::fprintf(stderr, "seqdata: %s\n", e.what());
        return 1;
    } catch (const std::invalid_argument &e) {
        return usage_error(e.what());
    } catch (const std::exception &e) {
        // Errors from reading or playing the program are prefixed with its path; DataError, caught
        // above, is printed as it stands.
        std::fprintf(stderr, "seqdata: %s: %s\n", program_path.c_str(), e.what());
        return 1;
    }
    return 0;
}
