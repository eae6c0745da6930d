// seqseries: runs a series of experiments, one per value of the varied parameters - compiled by
// the sequence program and simulated by seqsim, or measured on the instrument - and collects
// what each gives into one table: X-Y data for curvan, or a two-dimensional table of trains.
#include "child_process.h"
#include "command_options.h"
#include "data_input.h"
#include "echo_tops.h"
#include "gradient_calibration.h"
#include "parameter_edit.h"
#include "program_timing.h"
#include "series.h"

#include "seqsim/data_set.h"
#include "fileio/replace_file.h"
#include "report/json_writer.h"
#include "seqsim/sample_file.h"
#include "seqsim/sample_lookup.h"
#include "tessora/version.h"

#include "binfile/program.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: seqseries PROGRAM PARFILE --vary NAME[,NAME...]=V1,V2,... --sample SAMPLE [options]\n"
    "       seqseries --vary NAME[,NAME...]=V1,V2,... --runs LIST [options]\n"
    "  Runs one experiment per value and collects the data into one table.\n"
    "  --sample SAMPLE  for each value: PARFILE with NAME set, compiled by PROGRAM (the sequence\n"
    "                   program beside seqseries), run by seqsim on SAMPLE, its data set read\n"
    "  --runs LIST      measured runs: LIST holds one line per value, \"PROGRAM.bin DATA.mat\"\n"
    "                   (paths relative to LIST's folder), in the order of the values\n"
    "  --x value|ti|b   X of each run: the value (default), the inversion time in s (centre of\n"
    "                   the inversion pulse to the centre of the read pulse) or the b-value in s/m^2\n"
    "  --points, --phase, --part   as seqdata's; one phase for the whole series\n"
    "  --gradient-calibration G|GX,GY,GZ   T/m at full scale for b-values (default: the sample's\n"
    "                   when simulating; else StrengthX/Y/Z of [Gradients] in system/system.cfg)\n"
    "  --out FILE       write the table there (whole, or not at all); default standard output\n"
    "  --keep FOLDER    keep each run's parameter file, .bin, data set and MAT-file there\n"
    "  --seed N         seed of run i's noise is N + i (default 1)\n"
    "  --json           a summary of the series as one JSON object on standard output\n"
    "  --version        print the suite's version and nothing else\n";

// These bound the number of --vary values and the size in bytes of the parameter file and run list
// read by read_text_file (1 MiB, as its message says).
constexpr std::size_t kMaxValues = 10000;
constexpr std::size_t kMaxTextBytes = 1024 * 1024;

int usage_error(const std::string &message)
{
    std::fprintf(stderr, "seqseries: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Filled by main's option loop. program and parfile are set only when two positionals are given; x
// is one of "value", "ti" or "b"; calibration is kept as text and parsed again after the runs.
struct Arguments {
    std::string program, parfile, sample, runs, out, keep, x = "value", calibration;
    std::vector<std::string> names, values;
    uint64_t seed = 1;
    bool json = false;
    seqdata::ExtractOptions extract;
};

// The result always has at least one part. For example, "" gives {""}, "a,,b" gives {"a", "",
// "b"}, and "a\n" gives {"a", ""}; measured_runs relies on blank lines being skipped.
std::vector<std::string> split(const std::string &text, char at)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = text.find(at, from);
        parts.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) return parts;
        from = end + 1;
    }
}

// Each value is checked as a number now, so a bad value stops the series before any run. The texts
// are kept as given, and they are what goes into the parameter files and the labels. A name that
// is empty or contains white space is refused, because with_parameters takes a line's name as its
// first blank-free word.
void parse_vary(const std::string &text, Arguments &args)
{
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("--vary takes NAME[,NAME...]=V1,V2,..., not \"" + text + "\"");
    args.names = split(text.substr(0, eq), ',');
    for (const std::string &n : args.names)
        if (n.empty() || n.find_first_of(" \t\r\n") != std::string::npos)
            throw std::invalid_argument("--vary: \"" + n + "\" is no parameter name");
    args.values = split(text.substr(eq + 1), ',');
    if (args.values.size() > kMaxValues)
        throw std::invalid_argument("--vary: at most " + std::to_string(kMaxValues) + " values");
    for (const std::string &v : args.values) seqdata::parse_number(v, "--vary: each value");
}

std::string read_text_file(const std::string &path, const std::string &what)
{
    struct stat info;
    // stat comes before the read so that a missing file, a folder or a file over kMaxTextBytes is
    // refused without reading it; the size limit is checked against the size at stat time.
    if (stat(path.c_str(), &info) != 0) throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw std::runtime_error(what + " " + path + ": not a regular file");
    if (static_cast<std::size_t>(info.st_size) > kMaxTextBytes)
        throw std::runtime_error(what + " " + path + ": larger than 1 MiB");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The stream insertion sets failbit at end of file, so only a failure that is not at end of
    // file counts as a read error.
    if (!in && !in.eof()) throw std::runtime_error(what + " " + path + ": cannot be read");
    return text.str();
}

void write_text_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // The stream is closed before it is checked, so a failure while flushing on close is also
    // reported.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

void copy_into(const std::string &from, const std::string &folder, const std::string &name)
{
    std::error_code ec;
    // An existing file of the same name is replaced, so --keep into a folder used before
    // overwrites the earlier runs' files.
    fs::copy_file(from, fs::path(folder) / name, fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot keep " + from + " in " + folder + ": " + ec.message());
}

// A scratch folder that goes away with everything in it, whatever way the series ends.
struct ScratchFolder {
    std::string path;
    // mkdtemp rewrites the XXXXXX in pattern in place, so afterwards the pattern holds the real
    // folder name. TMPDIR is used when it is set and non-empty, /tmp otherwise.
    ScratchFolder()
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/seqseries.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder in " + pattern + ": " + std::strerror(errno));
        path = pattern;
    }
    // Errors while removing are ignored, so that unwinding from a failed run is not interrupted by
    // a second exception.
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The run number counts from 1 and is zero-padded to the width of the count. For example, index 0
// of 12 gives "run01" and index 0 of 9 gives "run1".
std::string run_label(std::size_t index, std::size_t count)
{
    std::string n = std::to_string(index + 1);
    const std::size_t width = std::to_string(count).size();
    return "run" + std::string(width > n.size() ? width - n.size() : 0, '0') + n;
}

seqdata::Run read_run(const std::string &value_text, const std::string &bin, const seqdata::DataSet *data,
                      const std::string &mat)
{
    seqdata::Run run;
    run.value_text = value_text;
    // The value was already checked in parse_vary, so this parse is outside the try; every failure
    // inside it becomes a SeriesError naming the value.
    run.value = seqdata::parse_number(value_text, "value");
    try {
        const binfile::Program program = binfile::read_program(bin);
        run.timing = seqdata::program_timing(program);
        run.windows = seqdata::echo_top_points(program, run.timing);
        // A data set passed in is copied into the run; otherwise the MAT-file is read.
        run.data = data ? *data : seqdata::read_mat_file(mat);
    } catch (const std::exception &e) {
        throw seqdata::SeriesError("value " + value_text + ": " + e.what());
    }
    return run;
}

// The simulated series: compile, simulate and read each run in turn.
std::vector<seqdata::Run> simulated_runs(const Arguments &args, const std::string &scratch)
{
    // PROGRAM must be a bare name, with no slash and no leading dot, so only an executable in
    // seqseries' own folder is ever run.
    if (args.program.find('/') != std::string::npos || args.program.empty() || args.program[0] == '.')
        throw std::invalid_argument("PROGRAM is the name of a sequence program beside seqseries, not \"" + args.program + "\"");
    const std::string bin_folder = seqdata::own_folder();
    const std::string sequence = bin_folder + "/" + args.program;
    const std::string seqsim = bin_folder + "/seqsim";
    const std::string matexport = bin_folder + "/matexport";
    if (access(sequence.c_str(), X_OK) != 0)
        throw std::runtime_error("no sequence program " + args.program + " beside seqseries (in " + bin_folder + ")");
    const std::string par_text = read_text_file(args.parfile, "parameter file");
    // stem is the parameter file's name without its last extension; a name whose only dot is its
    // first character keeps that dot. For example, "t1.par" gives "t1" and ".par" stays ".par".
    // The .bin is then looked for as folder/stem.bin.
    std::string stem = fs::path(args.parfile).filename().string();
    if (const std::size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) stem.erase(dot);
    const std::string sample = seqsim::find_sample_file(args.sample);
    const std::string sample_arg = fs::absolute(sample).string();

    std::vector<seqdata::Run> runs;
    for (std::size_t i = 0; i < args.values.size(); ++i) {
        const std::string &value = args.values[i];
        auto fail = [&](const std::string &what) { return seqdata::SeriesError("value " + value + ": " + what); };
        // Each run has its own folder under the scratch folder, holding its parameter file and the
        // .bin compiled from it.
        const std::string folder = scratch + "/" + run_label(i, args.values.size());
        fs::create_directory(folder);
        const std::string par = folder + "/" + stem + ".par";
        const std::string bin = folder + "/" + stem + ".bin";
        write_text_file(par, seqdata::with_parameters(par_text, args.names, value));
        seqdata::ProcessResult r = seqdata::run_process({sequence, par});
        if (!r.ok()) throw fail(args.program + " " + r.describe() + (r.said().empty() ? "" : ": " + r.said()));
        // Run i is simulated with seed args.seed + i, so a series repeated with the same seed
        // gives the same noise.
        r = seqdata::run_process({seqsim, bin, sample_arg, "--seed", std::to_string(args.seed + i)});
        if (!r.ok()) throw fail("seqsim " + r.describe() + (r.said().empty() ? "" : ": " + r.said()));
        seqdata::DataSet data;
        try {
            // The data set is read from the data link immediately after each seqsim, before the
            // next run starts, so runs are strictly one after another.
            data = seqdata::read_data_link();
        } catch (const seqdata::DataError &e) {
            throw fail(e.what());
        }
        runs.push_back(read_run(value, bin, &data, ""));
        if (!args.keep.empty()) {
            // matexport writes into the installation's data folder; its file is moved into the
            // keep folder beside the run's other files.
            const std::string name = ".seqseries-" + std::to_string(getpid()) + "-" + std::to_string(i + 1);
            r = seqdata::run_process({matexport, name});
            const std::string mat = seqsim::data_folder() + "/" + name + ".mat";
            // A failed export, or one that left no readable file, removes whatever was written and
            // stops the series.
            if (!r.ok() || access(mat.c_str(), R_OK) != 0) {
                std::remove(mat.c_str());
                throw fail("matexport " + r.describe() + (r.said().empty() ? "" : ": " + r.said()));
            }
            copy_into(mat, folder, stem + ".mat");
            std::remove(mat.c_str());
            copy_into(seqsim::data_folder() + "/current.dat", folder, "current.dat");
            copy_into(seqsim::data_folder() + "/current.par", folder, "current.par");
        }
    }
    return runs;
}

// The measured series: the list names each value's .bin and MAT-file.
std::vector<seqdata::Run> measured_runs(const Arguments &args)
{
    // Blank lines and lines whose first word starts with '#' are skipped; every other line must
    // hold exactly two words. A relative path is taken from the list's folder and an absolute one
    // as it is. Line i of the list, counting only the lines that are kept, goes with value i.
    const std::string text = read_text_file(args.runs, "run list");
    const fs::path base = fs::path(args.runs).parent_path();
    std::vector<std::pair<std::string, std::string>> files;
    int line_number = 0;
    for (const std::string &raw : split(text, '\n')) {
        ++line_number;
        std::istringstream words(raw);
        std::string bin, mat, extra;
        if (!(words >> bin) || bin[0] == '#') continue;
        if (!(words >> mat) || (words >> extra))
            throw std::runtime_error(args.runs + ":" + std::to_string(line_number) +
                                     ": a line names a .bin and a MAT-file, separated by white space");
        // p is never empty here, because >> succeeded, so p[0] is defined.
        auto place = [&](const std::string &p) { return p[0] == '/' ? p : (base / p).string(); };
        files.emplace_back(place(bin), place(mat));
    }
    if (files.size() != args.values.size())
        throw std::runtime_error(args.runs + " names " + std::to_string(files.size()) + " runs for " +
                                 std::to_string(args.values.size()) + " values");
    std::vector<seqdata::Run> runs;
    for (std::size_t i = 0; i < files.size(); ++i) runs.push_back(read_run(args.values[i], files[i].first, nullptr, files[i].second));
    return runs;
}

void write_output(const std::string &path, const std::string &text)
{
    // The text goes to a replacement file that is committed only when close and commit succeed;
    // otherwise it is discarded, so the target file is either all new or as it was.
    ReplacementFile file;
    if (!replacement_open(&file, path.c_str()))
        throw std::runtime_error("cannot write " + path + ": " + replacement_reason(&file, errno));
    std::fwrite(text.data(), 1, text.size(), file.file);
    if (!replacement_close(&file) || !replacement_commit(&file)) {
        // errno is saved before replacement_reason and replacement_discard run, since those calls
        // may change it.
        const int error = errno;
        const std::string why = replacement_reason(&file, error);
        replacement_discard(&file);
        throw std::runtime_error("cannot write " + path + ": " + why);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> list(argv + 1, argv + argc);
    Arguments args;
    std::vector<std::string> positional;
    try {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string &a = list[i];
            // next() takes the argument after the option and advances i past it; an option at the
            // end of the list throws invalid_argument, which becomes a usage error.
            auto next = [&](const char *what) -> const std::string & {
                if (i + 1 >= list.size()) throw std::invalid_argument(a + " needs " + what);
                return list[++i];
            };
            if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            }
            if (a == "--version") return tessora_print_version(argv[0]);
            if (a == "--json") {
                args.json = true;
            } else if (a == "--vary") {
                parse_vary(next("NAME=V1,V2,..."), args);
            } else if (a == "--sample") {
                args.sample = next("a sample");
            } else if (a == "--runs") {
                args.runs = next("a run list");
            } else if (a == "--x") {
                args.x = next("value, ti or b");
                if (args.x != "value" && args.x != "ti" && args.x != "b")
                    throw std::invalid_argument("--x takes value, ti or b, not \"" + args.x + "\"");
            } else if (a == "--out") {
                args.out = next("a file name");
            } else if (a == "--keep") {
                args.keep = next("a folder");
            } else if (a == "--gradient-calibration") {
                args.calibration = next("G or GX,GY,GZ in T/m at full scale");
                // This parse only refuses bad text early; the result is parsed again once the runs
                // are read.
                seqdata::parse_gradient_calibration(args.calibration);
            } else if (a == "--seed") {
                const std::string &text = next("a number");
                // from_chars into a uint64_t refuses a sign, trailing characters and values past
                // its range; text.empty() is checked as well, because from_chars reports an error
                // for it.
                const auto r = std::from_chars(text.data(), text.data() + text.size(), args.seed);
                if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
                    throw std::invalid_argument("--seed takes a whole number from 0, not \"" + text + "\"");
            } else if (seqdata::take_extract_option(list, i, args.extract)) {
            } else if (a.size() > 1 && a[0] == '-') {
                return usage_error("unknown option " + a);
            } else {
                positional.push_back(a);
            }
        }
    } catch (const std::invalid_argument &e) {
        return usage_error(e.what());
    }
    if (args.values.empty()) return usage_error("give the values with --vary NAME=V1,V2,...");
    // Exactly one of --sample and --runs must be given; giving both, or neither, is refused.
    if (args.sample.empty() == args.runs.empty()) return usage_error("give either --sample or --runs");
    if (!args.sample.empty() && positional.size() != 2)
        return usage_error("with --sample, give the sequence program and its parameter file");
    // With --runs, either no positionals or exactly two are accepted.
    if (!args.runs.empty() && !positional.empty() && positional.size() != 2)
        return usage_error("with --runs, the sequence program and its parameter file may be left out");
    if (!args.runs.empty() && !args.keep.empty()) return usage_error("--keep keeps simulated runs; measured runs are kept already");
    if (positional.size() == 2) {
        args.program = positional[0];
        args.parfile = positional[1];
    }

    try {
        if (!args.keep.empty()) {
            std::error_code ec;
            // The keep folder is made before any run, so an unusable folder fails before anything
            // is compiled or simulated.
            fs::create_directories(args.keep, ec);
            if (ec || !fs::is_directory(args.keep))
                throw std::runtime_error("cannot make the folder " + args.keep + " to keep the runs in");
        }
        std::vector<seqdata::Run> runs;
        seqdata::BCalibration calibration;
        if (!args.sample.empty()) {
            std::vector<std::string> warnings;
            const seqsim::Sample sample = seqsim::read_sample_file(seqsim::find_sample_file(args.sample), &warnings);
            // When simulating, the gradient calibration and gamma come from the sample file; an
            // explicit --gradient-calibration still replaces the gradient calibration below.
            for (std::size_t a = 0; a < 3; ++a) calibration.t_per_m[a] = sample.gradient_t_per_m[a];
            calibration.gamma_hz_per_t = sample.gamma_hz_per_t;
            // The scratch folder lives only within this block: the kept files are copied out of
            // it, and then it is removed before the table is assembled.
            ScratchFolder scratch;
            runs = simulated_runs(args, scratch.path);
            if (!args.keep.empty())
                for (const fs::directory_entry &run : fs::directory_iterator(scratch.path)) {
                    const fs::path into = fs::path(args.keep) / run.path().filename();
                    fs::create_directories(into);
                    for (const fs::directory_entry &f : fs::directory_iterator(run.path()))
                        copy_into(f.path().string(), into.string(), f.path().filename().string());
                }
        } else {
            // The installation's system.cfg is read only for b-values and only when no calibration
            // was given, so a series without b-values does not need the file.
            if (args.x == "b" && args.calibration.empty()) calibration.t_per_m = seqdata::installation_gradient_calibration();
            runs = measured_runs(args);
        }
        if (!args.calibration.empty()) calibration.t_per_m = seqdata::parse_gradient_calibration(args.calibration);

        const seqdata::XKind x_kind = args.x == "ti"  ? seqdata::XKind::InversionTime
                                      : args.x == "b" ? seqdata::XKind::BValue
                                                      : seqdata::XKind::Value;
        // The whole series is put together with a single phase (see the usage); table.x,
        // table.noise and table.y are indexed by run in the order of the values.
        const seqdata::SeriesTable table = seqdata::assemble_series(runs, x_kind, args.extract, calibration);
        const std::string text = seqdata::series_text(table);
        // Output goes to the file with --out, to stdout when there is neither --out nor --json,
        // and with --json only the summary is printed.
        if (!args.out.empty()) write_output(args.out, text);

        std::vector<double> noises = table.noise;
        // nth_element puts the middle noise value at index size / 2; with an even count that is
        // the upper of the two middles, so with 4 runs it is the third smallest.
        std::nth_element(noises.begin(), noises.begin() + static_cast<std::ptrdiff_t>(noises.size() / 2), noises.end());
        std::fprintf(stderr, "seqseries: %zu runs, phase %s degrees%s, noise deviation %s (median of the runs)\n",
                     runs.size(), seqdata::number_text(table.phase_deg).c_str(),
                     args.extract.phase_deg ? " (given)" : args.extract.phase_none ? " (none)" : " (auto)",
                     seqdata::number_text(noises[noises.size() / 2]).c_str());
        if (args.json) {
            std::ostringstream out;
            report::JsonWriter w(out, report::JsonWriter::Layout::Indented);
            w.begin_object();
            w.field("x", args.x);
            w.field("train", table.train);
            w.field("phase_deg", table.phase_deg);
            if (args.x == "b") {
                w.key("gradient_t_per_m_full_scale").begin_array();
                // The calibration is stored per unit of output, so it is multiplied back by
                // kGradientFullScale to report T/m at full scale, the unit --gradient-calibration
                // takes.
                for (double v : calibration.t_per_m) w.value(v * seqdata::kGradientFullScale);
                w.end_array();
                w.field("gamma_hz_per_t", calibration.gamma_hz_per_t);
            }
            if (table.train) {
                w.key("echo_times_s").begin_array();
                for (double v : table.echo_times_s) w.value(v);
                w.end_array();
            }
            w.key("runs").begin_array();
            for (std::size_t r = 0; r < runs.size(); ++r) {
                w.begin_object();
                w.field("value", runs[r].value_text);
                w.field("x_value", table.x[r]);
                w.field("noise", table.noise[r]);
                w.key("y").begin_array();
                for (double v : table.y[r]) w.value(v);
                w.end_array();
                w.end_object();
            }
            w.end_array();
            if (!args.out.empty()) w.field("out", args.out);
            w.end_object();
            out << '\n';
            std::fputs(out.str().c_str(), stdout);
        } else if (args.out.empty()) {
            std::fputs(text.c_str(), stdout);
        }
        // Flushing shows a write error on standard output that the buffered fputs would hide, and
        // the program then ends with status 1.
        if (std::fflush(stdout) != 0) {
            std::perror("seqseries: cannot write the output");
            return 1;
        }
    } catch (const std::invalid_argument &e) {
        return usage_error(e.what());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "seqseries: %s\n", e.what());
        return 1;
    }
    return 0;
}
