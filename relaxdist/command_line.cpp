// Parsing relaxdist's options.
#include "command_line.h"

#include <charconv>
#include <cmath>

#include "curvan/options.h"

namespace relaxdist {

const char kUsage[] =
    "usage: relaxdist DATA... [--kernel t2|t1ir|t1sr|d|t1ir-t2|t1sr-t2|d-t2] [--grid MIN MAX N]\n"
    "                 [--alpha gcv|lcurve|discrepancy|VALUE] [--sigma S] [--offset] [--smooth]\n"
    "                 [--cutoff T]... [--uncertainty N]\n"
    "                 [--out DIST.txt] [--svg OUT.svg] [--json]\n"
    "  Distributions of T2, T1 or D (and T1-T2 or D-T2 maps) by regularised non-negative least squares.\n"
    "  DATA           X-Y text as curvan reads it (\"-\" for standard input), or for the two-dimensional\n"
    "                 kernels the map file: the times on its first line, then each row's value and amplitudes\n"
    "  --kernel K     the kernel (default t2)\n"
    "  --grid MIN MAX N  the grid of the first dimension (a second --grid: of the map's T2); default\n"
    "                 100 bins over the range the sampling resolves\n"
    "  --alpha A      the regularisation weight, or the rule that chooses it (default gcv)\n"
    "  --sigma S      the noise deviation (default: estimated from the data)\n"
    "  --offset       fit a constant term as well\n"
    "  --smooth       penalise the distribution's second differences across the grid, not its\n"
    "                 amplitudes: a smoother distribution (one-dimensional kernels)\n"
    "  --cutoff T     the fractions below and above T (repeatable)\n"
    "  --uncertainty N  95 % intervals from N noise realisations around the fit\n"
    "  --out FILE     the distribution (grid value, amplitude), or the map as a matrix\n"
    "  --svg FILE     a picture of the data, fit, residuals, distribution and weight curve\n"
    "  --json         the report as JSON\n"
    "  --version      print the suite's version and nothing else\n";

namespace {

// Reads a decimal number with curvan's parser and then also rejects infinities and NaN, so no
// option ever holds a non-finite value. The option's name goes into the one-line UsageError.
double real_of(const std::string &option, const std::string &text)
{
    double v = 0.0;
    if (!curvan::ParseDecimalReal(text, v) || !std::isfinite(v))
        throw UsageError(option + " takes a number, not \"" + text + "\"");
    return v;
}

// from_chars must use up the whole text, so "12x" is rejected, and so are a leading '+', leading
// spaces, values that overflow int, and anything outside [least, most]. A leading '-' does parse,
// but the range check then rejects it: count_of("--grid", "-5", 2, 1000) throws.
int count_of(const std::string &option, const std::string &text, int least, int most)
{
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < least || v > most)
        throw UsageError(option + " takes a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                         ", not \"" + text + "\"");
    return v;
}

}  // namespace

// Walks the arguments once, left to right, and later values overwrite earlier ones. The exceptions
// are --cutoff, which collects every value, --grid, which fills grid1 and then grid2, and data
// files, which collect in order. Checks that involve more than one option wait until the loop
// ends, so the order of options on the line does not matter to them.
CommandLine parse_command_line(const std::vector<std::string> &args)
{
    CommandLine cl;
    int grids = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Takes the next argument as this option's value and moves the loop index past it, so it
        // is not read again as an option or a file. A value that starts with '-' is taken as it
        // is, so "--sigma -1" reaches the range check below.
        auto next = [&](const char *what) -> std::string {
            if (i + 1 >= args.size()) throw UsageError(a + " needs " + what);
            return args[++i];
        };
        // --help and --version only set flags and parsing goes on, so a bad option after them
        // still throws.
        if (a == "--help" || a == "-h") {
            cl.help = true;
        } else if (a == "--version") {
            cl.version = true;
        } else if (a == "--json") {
            cl.json = true;
        } else if (a == "--offset") {
            cl.settings.offset = true;
        } else if (a == "--smooth") {
            cl.settings.smooth = true;
        } else if (a == "--kernel") {
            const std::string name = next("a kernel");
            const auto spec = parse_kernel(name);
            if (!spec) throw UsageError("unknown kernel \"" + name + "\": t2, t1ir, t1sr, d, t1ir-t2, t1sr-t2 or d-t2");
            cl.settings.kernel = *spec;
        } else if (a == "--grid") {
            GridRange g;
            g.low = real_of(a, next("MIN MAX N"));
            g.high = real_of(a, next("MAX N"));
            g.bins = count_of(a, next("N"), 2, 1000);
            // The grid is checked before it is counted, so an invalid --grid throws here and never
            // fills grid1. For example, "--grid 0.001 10 100" passes, while a MIN of 0 or a MAX
            // equal to MIN does not.
            if (!(g.low > 0.0) || !(g.high > g.low)) throw UsageError("--grid needs 0 < MIN < MAX");
            // A third --grid throws, and the first two go to grid1 and grid2 in the order given.
            if (++grids > 2) throw UsageError("--grid is given at most twice (the first dimension, then T2)");
            (grids == 1 ? cl.settings.grid1 : cl.settings.grid2) = g;
        } else if (a == "--alpha") {
            const std::string rule = next("gcv, lcurve, discrepancy or a value");
            if (rule == "gcv") {
                cl.settings.rule = WeightRule::Gcv;
            } else if (rule == "lcurve") {
                cl.settings.rule = WeightRule::LCurve;
            } else if (rule == "discrepancy") {
                cl.settings.rule = WeightRule::Discrepancy;
            } else {
                cl.settings.rule = WeightRule::Given;
                cl.settings.alpha = real_of(a, rule);
                if (!(cl.settings.alpha > 0.0)) throw UsageError("--alpha takes a weight above zero");
            }
        } else if (a == "--sigma") {
            cl.settings.sigma = real_of(a, next("a number"));
            if (!(*cl.settings.sigma > 0.0)) throw UsageError("--sigma takes a deviation above zero");
        } else if (a == "--cutoff") {
            const double t = real_of(a, next("a number"));
            if (!(t > 0.0)) throw UsageError("--cutoff takes a value above zero");
            cl.settings.cutoffs.push_back(t);
        } else if (a == "--uncertainty") {
            cl.settings.realisations = count_of(a, next("a number"), 10, 100000);
        } else if (a == "--out") {
            cl.out = next("a file name");
        } else if (a == "--svg") {
            cl.svg = next("a file name");
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else {
            cl.files.push_back(a);
        }
    }
    // Returning here skips the file requirement, so "relaxdist --version" with no data is
    // accepted, and so are the checks below.
    if (cl.help || cl.version) return cl;
    if (cl.files.empty()) throw UsageError("give a data file");
    if (cl.files.size() > 1 && (!cl.out.empty() || !cl.svg.empty()))
        throw UsageError("--out and --svg take one data file, not " + std::to_string(cl.files.size()));
    // --smooth is checked after the loop, so it is rejected even when --kernel comes after it.
    if (cl.settings.smooth && cl.settings.kernel.two_dimensional)
        throw UsageError("--smooth is for the one-dimensional kernels");
    if (grids == 2 && !cl.settings.kernel.two_dimensional)
        throw UsageError("a second --grid is for the T2 of a two-dimensional kernel");
    return cl;
}

}  // namespace relaxdist
