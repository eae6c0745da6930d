// One run of the fitting tool: option check, help, option values, data, fit and results.
#include "curvan/curvan_app.h"

#include <cctype>
#include <cstdio>

#include "curvan/curvan_state.h"
#include "curvan/estimates.h"
#include "curvan/load_data.h"
#include "curvan/options.h"
#include "curvan/run_error.h"

namespace curvan {
namespace {

// Every option but h and d takes a value (e, a, i and t).
const char *const kShortOptions = "he:da:i:t:";

std::string LowerCase(std::string s)
{
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TOptAlgo AlgorithmCode(const std::string &name, TOptAlgo otherwise)
{
    if (name == "marq") return NL_MARQ;
    if (name == "simp") return NL_SIMP;
    if (name == "bfgs") return NL_BFGS;
    if (name == "sa") return NL_SA;
    if (name == "ga") return NL_GA;
    return otherwise;
}

// The arguments as the option check and look-up see them. Options begin with "/" as on the
// instrument PC, but here an absolute path of a data file does too: a first argument with a
// further "/" after its second character ("/home/nmr/t2.txt", not "/h" or "//name") is a path
// and is passed over like any other file name.
std::vector<std::string> OptionArguments(std::vector<std::string> args)
{
    if (!args.empty() && args[0].size() > 2 && args[0][0] == '/' && args[0].find('/', 2) != std::string::npos)
        args[0].clear();
    return args;
}

}  // namespace

const std::vector<std::string> &HelpLines()
{
    static const std::vector<std::string> lines{
        "This program fits exponentials to data",
        "Usage:-",
        "curvan filename [options]",
        "",
        "\"filename\" is the name of the text file that contains the data with",
        "X Y pairs on each line",
        "",
        "All options start with a \"/\" followed by a single letter. If the",
        "option requires a parameter then the parameter must be separated from",
        "option letter by one or more spaces.",
        "",
        "Options:-",
        "  /h           Print this help message",
        "  /e number    Number of exponentials to fit. Defaults to 1",
        "  /d           Fits a DC offset",
        "  /a string    Algorithm to use (defaults to marq). This can be:-",
        "                 marq        Marquardt",
        "                 simp        Simplex",
        "                 bfgs        Broyden-Fletcher-Goldfarb-Shanno",
        "                 sa          Simulated Annealing",
        "                 ga          Genetic Algorithm",
        "  /i number    Maximum number of iterations. Defaults to 1000",
        "  /t number    Tolerance. Defaults to 1e-20",
        "",
        "Example:-",
        "curvan data7.txt /d /e 2 /a simp /t 0.0001",
    };
    return lines;
}

void CreateArrays()
{
    DimVector(&XValues, MAX_DATA_SIZE);
    DimVector(&YValues, MAX_DATA_SIZE);
    DimVector(&B, MAX_PARAMETERS);
    DimMatrix(&V, MAX_PARAMETERS, MAX_PARAMETERS);
    if (!XValues || !YValues || !B || !V) throw RunError("Out of memory");
    for (int i = 0; i <= 19; ++i) B[i] = 0;
}

void DestroyArrays()
{
    DelVector(&XValues, MAX_DATA_SIZE);
    DelVector(&YValues, MAX_DATA_SIZE);
    DelVector(&B, MAX_PARAMETERS);
    DelMatrix(&V, MAX_PARAMETERS, MAX_PARAMETERS);
}

void PrepareFit(const std::string &fileName)
{
    CreateArrays();
    LoadData(fileName);
    SetDataType();
    // Each exponential has two parameters, the constant term one (never fitted to recovery data);
    // fewer points leave the fit undetermined. Counted before scaling, which a single point at X = 0
    // would stop with a floating-point fault that says nothing of the cause.
    const std::int32_t parameters = 2 * NumExp + (DCOffset && DataType != T1_DATA ? 1 : 0);
    if (NumValues < parameters)
        throw RunError("Too few data points: " + std::to_string(NumValues) + " for " +
                       std::to_string(parameters) + " parameters");
    SetOptAlgo(OptAlgo);
    InitialiseBoundaryParameters();
    YScale = ScaleData();
    XScale = ScaleTime();
    InitFittingParameters();
}

void PrintResults()
{
    // Adding zero turns a negative zero into zero, so that no "-0.00000000000000" is printed.
    for (std::int32_t i = 0; i <= 2 * NumExp; ++i) std::printf("%30.14f\n", B[i] + 0.0);
}

void curvanclass::ReadOptionValues(const std::vector<std::string> &options)
{
    if (HasOption(options, 'e')) {
        NumExp = StrToInt(GetOptionValue(options, 'e'));
        // B holds a constant and at most MAX_EXPONENTIALS exponentials. Zero is let through: the
        // starting values then stop the run with a division by zero.
        if (NumExp < 0 || NumExp > MAX_EXPONENTIALS)
            throw RunError("The number of exponentials must be from 1 to " +
                           std::to_string(MAX_EXPONENTIALS));
    }
    if (HasOption(options, 'd')) DCOffset = true;
    if (HasOption(options, 'a')) {
        Algorithm = LowerCase(GetOptionValue(options, 'a'));
        OptAlgo = AlgorithmCode(Algorithm, OptAlgo);
    }
    if (HasOption(options, 'i')) NumIter = StrToInt(GetOptionValue(options, 'i'));
    if (HasOption(options, 't')) Tol = StrToFloat(GetOptionValue(options, 't'));
}

void curvanclass::DoRun()
{
    NumExp = 1;
    DCOffset = false;
    Algorithm.clear();
    OptAlgo = NL_MARQ;
    NumIter = 1000;
    Tol = 1e-20;

    const std::vector<std::string> options = OptionArguments(args_);
    const std::string fault = CheckOptions(options, kShortOptions);
    if (!fault.empty()) {
        ShowError(fault);
        exitStatus_ = 0;
        return;
    }
    if (HasOption(options, 'h')) {
        for (const std::string &line : HelpLines()) std::printf("%s\n", line.c_str());
        return;
    }
    ReadOptionValues(options);

    const bool constantAsked = DCOffset;
    PrepareFit(args_.empty() ? std::string() : args_[0]);
    if (constantAsked && !DCOffset) {
        // Recovery data are fitted without a constant term whatever /d says; an exponential of a
        // rate near zero can stand in for one.
        std::string note = "/d ignored: a Y below zero after the first point makes these recovery data, "
                           "which are fitted without a constant term";
        if (NumExp < MAX_EXPONENTIALS)
            note += " (one exponential more, /e " + std::to_string(NumExp + 1) + ", can take its place)";
        ShowNote(note + ".");
    }
    ExpFit(XValues, YValues, 0, NumValues - 1, NumExp, DCOffset, NumIter, Tol, B, V);
    ScaleParametersBack();
    PrintResults();
    DestroyArrays();
}

void curvanclass::ShowError(const std::string &message) const
{
    std::string line = message;
    if (line.empty() || line.back() != '.') line += '.';
    std::printf("%s\n", line.c_str());
}

void curvanclass::ShowNote(const std::string &note) const
{
    std::fprintf(notes_, "%s\n", note.c_str());
}

int curvanclass::Run()
{
    exitStatus_ = 0;
    try {
        DoRun();
    } catch (const RunError &e) {
        DestroyArrays();
        ShowError(e.what());
        if (!e.Reason().empty()) ShowNote(e.Reason());
        exitStatus_ = 1;
    } catch (const std::bad_alloc &) {
        DestroyArrays();
        ShowError("Out of memory");
        exitStatus_ = 1;
    }
    std::fflush(stdout);
    std::fflush(notes_);
    return exitStatus_;
}

}  // namespace curvan
