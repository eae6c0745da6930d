/* Fuzz target for curvan's command line and data file. The first line of each input holds the
 * options (words split at blanks, as the shell would pass them), the rest is the data file, which
 * is written to a temporary file whose path comes first on the command line. The run goes
 * through the application object, which catches and prints the errors of a run as the program
 * does (its notes on standard error are thrown away); anything else escaping it, or an exit status
 * other than 0 and 1, is a finding.
 *
 * The iteration limit is held to at most 5 (an "/i" value above it is replaced, and "/i 5" is
 * added when there is none) so that a run stays short; every other option, the data and the fit
 * itself are as given. */
#include "curvan/curvan_app.h"
#include "curvan/options.h"
#include "curvan/run_error.h"

#include "../common/fast_scratch_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kIterationLimit = 5;

// The notes the program writes to standard error, thrown away: libFuzzer reports there.
std::FILE *notes = nullptr;

const std::string &data_path()
{
    static const std::string path = [] {
        std::string pattern = fuzzcommon::scratch_folder() + "/curvan-fuzz.XXXXXX";
        char *name = pattern.data();
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

std::vector<std::string> words(const std::string &line)
{
    std::vector<std::string> found;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\0') {
            if (!word.empty()) found.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) found.push_back(word);
    return found;
}

bool is_iteration_option(const std::string &arg)
{
    return arg.size() == 2 && arg[0] == '/' && (arg[1] == 'i' || arg[1] == 'I');
}

// Holds the value of the last "/i" (the one that counts) to the limit, or adds the option.
void hold_iterations(std::vector<std::string> &args)
{
    for (size_t i = args.size(); i-- > 1;) {
        if (!is_iteration_option(args[i])) continue;
        if (i + 1 < args.size()) {
            try {
                if (curvan::StrToInt(args[i + 1]) > kIterationLimit)
                    args[i + 1] = std::to_string(kIterationLimit);
            } catch (const curvan::RunError &) {
                // A value that is not a number stops the run before any fit.
            }
        }
        return;
    }
    args.push_back("/i");
    args.push_back(std::to_string(kIterationLimit));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The results and messages go to standard output; libFuzzer reports on standard error.
    if (freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    notes = std::fopen("/dev/null", "w");
    if (notes == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t newline = input.find('\n');
    const std::string options = input.substr(0, newline);
    const std::string file = newline == std::string::npos ? "" : input.substr(newline + 1);
    {
        std::ofstream out(data_path(), std::ios::binary | std::ios::trunc);
        out << file;
        if (!out) std::abort();
    }

    std::vector<std::string> args{data_path()};
    for (const std::string &word : words(options)) args.push_back(word);
    hold_iterations(args);

    curvan::curvanclass application(args, notes);
    const int status = application.Run();
    if (status != 0 && status != 1) __builtin_trap();
    return 0;
}
