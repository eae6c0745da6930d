// seqsim: runs a compiled program on a simulated sample and writes the data set that the data
// link serves, so that a whole experiment works without the instrument.
#include "seqsim/data_set.h"
#include "seqsim/echo_list.h"
#include "finite_check.h"
#include "seqsim/result_files.h"
#include "seqsim/sample_file.h"
#include "seqsim/sample_lookup.h"
#include "signal_plot.h"
#include "seqsim/simulation.h"
#include "summary.h"

#include "install/install_path.h"
#include "tessora/version.h"

#include "binfile/errors.h"
#include "binfile/program.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

// Printed in full to stdout for --help, and on stderr after the message of every usage error.
const char kUsage[] =
    "usage: seqsim PROGRAM.bin SAMPLE [--seed N] [--echoes OUT.txt [--echoes-real]] [--svg OUT.svg] [--json]\n"
    "  Runs the compiled program on the sample and writes the data set current.dat and current.par\n"
    "  into the installation's data folder !!data, where the data link serves it.\n"
    "  SAMPLE   a sample file, or the name of one in the installation's samples folder\n"
    "  --seed N       seed of the receiver noise (default 1)\n"
    "  --echoes FILE  one \"time magnitude\" line per acquisition, for curvan\n"
    "  --echoes-real  the echo list gives the phased real part instead of the magnitude\n"
    "  --svg FILE     a picture of the signal, the windows and the echo tops\n"
    "  --json         the summary as JSON\n"
    "  --version      print the suite's version and nothing else\n";

// Options as parsed; program and sample are set only after the positional count is checked, and
// sample then holds the looked-up path.
struct Arguments {
    std::string program, sample, echoes, svg;
    uint64_t seed = 1;
    bool json = false;
    bool echoes_real = false;
};

// Exit status 2 marks a command line mistake; failure below gives 1 for a problem found while
// running.
int usage_error(const std::string &message)
{
    std::fprintf(stderr, "seqsim: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int failure(const std::string &message)
{
    std::fprintf(stderr, "seqsim: %s\n", message.c_str());
    return 1;
}

// Why the outputs cannot be written as the command line names them, or "": checked before
// anything is run, so that no output takes the place of an input, of another output or of the
// data set.
std::string outputs_problem(const Arguments &args)
{
    // Only the optional outputs the command line names are checked here; the data set's own file
    // names are passed separately below.
    std::vector<seqsim::NamedOutput> outputs;
    if (!args.echoes.empty()) outputs.push_back({"--echoes", args.echoes});
    if (!args.svg.empty()) outputs.push_back({"--svg", args.svg});
    std::string data_folder;
    try {
        // An OutputError here leaves data_folder empty instead of stopping, so the name check
        // still runs.
        data_folder = seqsim::data_folder();
    } catch (const seqsim::OutputError &) {
        // No installation folder: the run stops at its own check, with its own message.
    }
    return seqsim::output_names_problem(
        outputs, {args.program, args.sample}, data_folder,
        {std::begin(seqsim::kDataSetFileNames), std::end(seqsim::kDataSetFileNames)});
}

}  // namespace

int main(int argc, char **argv)
{
    Arguments args;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the option's value and moves i past it; a missing value throws invalid_argument,
        // which the catch below turns into a usage error.
        auto next = [&](const char *what) -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs " + what);
            return argv[++i];
        };
        try {
            if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (a == "--version") {
                return tessora_print_version(argv[0]);
            } else if (a == "--json") {
                args.json = true;
            } else if (a == "--seed") {
                const std::string text = next("a number");
                // from_chars into uint64_t rejects a minus sign and values past 2^64-1; the end
                // check also rejects trailing text such as "12x".
                const auto r = std::from_chars(text.data(), text.data() + text.size(), args.seed);
                if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty())
                    return usage_error("--seed takes a whole number from 0 to 18446744073709551615, not \"" +
                                       text + "\"");
            } else if (a == "--echoes") {
                args.echoes = next("a file name");
            } else if (a == "--echoes-real") {
                args.echoes_real = true;
            } else if (a == "--svg") {
                args.svg = next("a file name");
            } else if (a.size() > 1 && a[0] == '-') {
                return usage_error("unknown option " + a);
            } else {
                positional.push_back(a);
            }
        } catch (const std::invalid_argument &e) {
            return usage_error(e.what());
        }
    }
    // Options may come anywhere; exactly two other arguments are required, program first, then
    // sample.
    if (positional.size() != 2) return usage_error("give a compiled program and a sample");
    if (args.echoes_real && args.echoes.empty()) return usage_error("--echoes-real needs --echoes FILE");
    args.program = positional[0];
    // Without the installation there is no sample folder to look in nor data folder to write to.
    char root_problem[4200];
    // Checked before the sample lookup, because find_sample_file searches the installation's
    // samples folder.
    if (tessora_root_check(root_problem, sizeof root_problem) != 0)
        return failure(std::string("installation folder not found: ") + root_problem);
    args.sample = seqsim::find_sample_file(positional[1]);
    // Runs after the sample name is resolved, so the outputs are compared against the path that is
    // actually read.
    if (const std::string problem = outputs_problem(args); !problem.empty()) {
        std::fprintf(stderr, "seqsim: %s\n", problem.c_str());
        return 2;
    }

    std::vector<std::string> warnings;
    seqsim::Sample sample;
    try {
        // Warnings from the sample file are collected here and shown only once the whole run has
        // succeeded.
        sample = seqsim::read_sample_file(args.sample, &warnings);
    } catch (const seqsim::SampleFileError &e) {
        return failure(e.what());
    }

    seqsim::Simulation sim;
    try {
        // Reading the program and simulating share one try block, so a bad program file, a failed
        // simulation and a failed allocation all end with status 1 and the program path as prefix.
        const binfile::Program program = binfile::read_program(args.program);
        seqsim::SimulationOptions options;
        options.seed = args.seed;
        sim = seqsim::simulate(program, args.program, sample, options);
    } catch (const binfile::Error &e) {
        return failure(args.program + ": " + e.what());
    } catch (const seqsim::SimulationError &e) {
        return failure(args.program + ": " + e.what());
    } catch (const std::bad_alloc &) {
        return failure(args.program + ": the simulation needs more memory than this machine gives it");
    }
    // The sample's warnings go in front, so they print before the simulation's.
    sim.warnings.insert(sim.warnings.begin(), warnings.begin(), warnings.end());

    // Computed once and shared by the finite check, the echo list, the picture and the summary.
    const std::vector<seqsim::EchoPoint> echoes = seqsim::echo_points(sim);
    // Runs before any output text is built or written, so a non-finite value leaves every file as
    // it was.
    if (const std::string problem = seqsim::first_non_finite(sim, echoes); !problem.empty())
        return failure(args.program + ": the simulation gives a number that is not finite (" + problem +
                       "); nothing is written");
    seqsim::DataSetDescription description;
    description.comments = {"Data set simulated by seqsim: " + sim.program_name + " on \"" + sim.sample_name +
                                "\"",
                            std::to_string(sim.points_per_scan) + " points, the sum of " +
                                std::to_string(sim.scans) + " scans; real part, then imaginary part"};
    // Parameter order is fixed: sf, then filter only when a filter file was found, then the
    // counts, the names and the seed.
    description.parameters = {{"sf", sim.frequency_mhz}};
    if (sim.filter.found) description.parameters.push_back({"filter", sim.filter.name});
    description.parameters.insert(description.parameters.end(),
                                  {{"ns", std::to_string(sim.scans)},
                                   {"ds", std::to_string(sim.dummy_scans)},
                                   {"si", std::to_string(sim.data_points)},
                                   {"points", std::to_string(sim.points_per_scan)},
                                   {"program", sim.program_name},
                                   {"sample", sim.sample_name},
                                   {"seed", std::to_string(sim.seed)}});
    // When no filter is found, the parameter file says why its filter entry is absent.
    description.parameter_comments = {"sample: " + sim.sample_name};
    if (!sim.filter.found)
        description.parameter_comments.push_back("no filter file matches the program: no filter parameter");

    seqsim::WrittenFiles files;
    files.program = args.program;
    files.sample = args.sample;
    files.echoes = args.echoes;
    files.svg = args.svg;
    try {
        std::vector<seqsim::OutputFile> out = seqsim::data_set_files(sim.data, description);
        // The first two entries from data_set_files are taken as the points file and the
        // parameters file, for the summary.
        files.points = out[0].path;
        files.parameters = out[1].path;
        // The echo list and the picture join the same list, so every text is built before
        // write_files runs once for all of them.
        if (!args.echoes.empty()) out.push_back({args.echoes, seqsim::echo_list_text(
                                                         echoes, args.echoes_real ? seqsim::EchoValue::PhasedReal
                                                                                  : seqsim::EchoValue::Magnitude)});
        if (!args.svg.empty()) out.push_back({args.svg, seqsim::signal_plot_svg(sim, echoes)});
        // data_folder is asked again here; an OutputError from it or from writing ends the run
        // with status 1.
        seqsim::write_files(out, seqsim::data_folder());
    } catch (const seqsim::OutputError &e) {
        return failure(e.what());
    }

    // Warnings print only after a successful write; one already holding ": warning: " gets just
    // the seqsim prefix, the others get "warning:" as well.
    for (const std::string &w : sim.warnings) {
        if (w.find(": warning: ") != std::string::npos)
            std::fprintf(stderr, "seqsim: %s\n", w.c_str());
        else
            std::fprintf(stderr, "seqsim: warning: %s\n", w.c_str());
    }
    // The summary goes to stdout, apart from the warnings on stderr.
    const std::string report =
        args.json ? seqsim::summary_json(sim, echoes, files) : seqsim::summary_text(sim, echoes, files);
    std::fputs(report.c_str(), stdout);
    return 0;
}
