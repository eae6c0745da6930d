/* seqdump: reads a compiled program file (.bin), prints its header, its event table and one scan
 * run, draws the scan as an SVG timing diagram, or prints all of it as JSON.
 *
 * Exit status: 0 on success, 1 when the file is not a sound compiled program (one line on
 * standard error says why), 2 for a wrong command line. */
#include "binfile/errors.h"
#include "seqdump/json_report.h"
#include "diagram_file.h"
#include "seqdump/program_dump.h"
#include "fileio/same_file.h"
#include "seqdump/svg_diagram.h"
#include "seqdump/text_report.h"

#include "tessora/version.h"

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Printed on its own for --help and after the message for every command-line error; its last line
// states the default that main applies once all arguments are read.
const char kUsage[] =
    "usage: seqdump FILE.bin [--header] [--events] [--scan] [--pass N] [--svg OUT.svg] [--json]\n"
    "  --header      the header words, named and in physical units\n"
    "  --events      the event table, loops indented\n"
    "  --scan        one scan run: RF pulses, acquisitions, gradient pulses, scan length\n"
    "  --pass N      run the N-th pass of the scan loop (phase lists stepped N-1 times); default 1\n"
    "  --svg OUT     write the scan's timing diagram to OUT as SVG\n"
    "  --json        print everything as one JSON document instead of text\n"
    "  --version     print the suite's version and nothing else\n"
    "Without --header, --events, --scan or --json, prints header, events and scan.\n";

// Returns 2 so that each caller can hand the result straight back from main as the exit status for
// a wrong command line.
int usage_error(const std::string &message)
{
    std::cerr << "seqdump: " << message << "\n" << kUsage;
    return 2;
}

}  // namespace

// Options and the file name may come in any order. The first argument that does not start with a
// dash is the file, and a second such argument is refused.
int main(int argc, char **argv)
{
    std::string path, svg_path;
    bool header = false, events = false, scan = false, json = false;
    int pass = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --help and --version end the run as soon as they are reached, so arguments after them
        // are never checked, while errors in earlier arguments have already returned.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            return tessora_print_version(argv[0]);
        } else if (arg == "--header") {
            header = true;
        } else if (arg == "--events") {
            events = true;
        } else if (arg == "--scan") {
            scan = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--svg" || arg == "--pass") {
            // The next argument is taken as the value even if it starts with a dash, so "--svg
            // --json" names an output file called --json.
            if (i + 1 >= argc) return usage_error(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--svg") {
                svg_path = value;
            } else {
                char *end = nullptr;
                // Base-10 parse: an empty value, trailing characters as in "3x", and anything
                // outside 1 to 1000000 such as "0" or "-2" are refused, which also keeps the later
                // cast to int in range.
                const long n = std::strtol(value.c_str(), &end, 10);
                if (value.empty() || *end != '\0' || n < 1 || n > 1000000)
                    return usage_error("--pass takes a whole number from 1 to 1000000, not \"" + value +
                                       "\"");
                pass = static_cast<int>(n);
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return usage_error("unknown option " + arg);
        } else if (path.empty()) {
            path = arg;
        } else {
            return usage_error("one file at a time (got " + path + " and " + arg + ")");
        }
    }
    if (path.empty()) return usage_error("no file given");
    // --json already carries all three sections, so combining it with a section option is refused
    // rather than silently ignored.
    if (json && (header || events || scan))
        return usage_error("--json prints everything; leave out --header, --events and --scan");
    if (!header && !events && !scan && !json) header = events = scan = true;
    // The diagram must never replace the program it is drawn from.
    if (!svg_path.empty() && names_same_file(path, svg_path)) {
        // This check runs before the program is read, and it exits with 2 as for a wrong command
        // line.
        std::cerr << "seqdump: " << svg_path << ": " << seqdump::kOutputIsInput << "\n";
        return 2;
    }

    // Only binfile::Error is turned into exit status 1 here; the dump holds everything the writers
    // below print for the chosen pass.
    seqdump::ProgramDump dump;
    try {
        dump = seqdump::dump_program_file(path, pass);
    } catch (const binfile::Error &error) {
        std::cerr << "seqdump: " << path << ": " << error.what() << "\n";
        return 1;
    }

    // The diagram is built in memory and written in one call before any text output, so a write
    // failure stops the run before the reports are printed. An empty string from
    // write_diagram_file means success, and a message equal to kOutputIsInput keeps status 2.
    if (!svg_path.empty()) {
        std::ostringstream svg;
        seqdump::write_svg(svg, dump);
        const std::string failure = seqdump::write_diagram_file(svg_path, svg.str(), path);
        if (!failure.empty()) {
            std::cerr << "seqdump: " << svg_path << ": " << failure << "\n";
            return failure == seqdump::kOutputIsInput ? 2 : 1;
        }
    }
    if (json) {
        seqdump::print_json(std::cout, dump);
    } else {
        // gap puts one blank line between printed sections and none before the first.
        const char *gap = "";
        if (header) {
            seqdump::print_header(std::cout, dump);
            gap = "\n";
        }
        if (events) {
            std::cout << gap;
            seqdump::print_events(std::cout, dump);
            gap = "\n";
        }
        if (scan) {
            std::cout << gap;
            seqdump::print_scan(std::cout, dump);
        }
    }
    // A failed write to standard output shows up in the stream state after the flush and turns
    // into exit status 1.
    return std::cout.flush() ? 0 : 1;
}
