// The command line of curvan: help, option check messages and their positions, option values,
// and the format of the result lines.
#include <gtest/gtest.h>

#include <regex>

#include "run_curvan.h"
#include "scratch_folder.h"

using run_curvan::RunCurvan;
using run_curvan::Values;
using run_curvan::WriteFile;

namespace {

// A clean single decay, 0.8 * exp(-3 x) + 0.2 * exp(-0.5 x), on 40 points.
std::string DecayData()
{
    // Builds the data text as "X Y" lines, each ended by a newline, in the layout the program
    // reads.
    std::string s;
    // 64 bytes hold any line made here: X is at most 1.950 and Y at most 1.0 (0.8 + 0.2 at X = 0),
    // so a line is 5 + 1 + 14 + 1 characters.
    char line[64];
    for (int i = 0; i < 40; ++i) {
        // X rises from 0 to 0.05 * 39 = 1.95, so the points are in order of rising X and the last
        // X is not zero.
        const double x = 0.05 * i;
        std::snprintf(line, sizeof line, "%.3f %.12f\n", x,
                      0.8 * std::exp(-3 * x) + 0.2 * std::exp(-0.5 * x));
        s += line;
    }
    return s;
}

// Each test gets its own scratch folder holding data.txt, and every Curvan call runs the program
// in that folder, so relative names such as "data.txt" and "missing.txt" resolve there.
class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test body, so data.txt exists in every test of this fixture.
        WriteFile(dir + "/data.txt", DecayData());
    }
    // Runs the program with these arguments in the scratch folder and returns its output and exit
    // status.
    run_curvan::Outcome Curvan(const std::vector<std::string> &args) { return RunCurvan(args, dir); }
    ScratchFolder scratch;
    // Members are built in declaration order, so scratch must stay declared above dir, which is
    // taken from its path.
    std::string dir = scratch.path().string();
};

// Help wins over everything else: "/h", "/H", and "/h" after a missing file name all print the
// same text with status 0, so the file is never opened.
TEST_F(Cli, HelpPrintsExactlyTheTwentySixLinesAndNeedsNoFile)
{
    const std::string expected = "This program fits exponentials to data\n"
                                 "Usage:-\n"
                                 "curvan filename [options]\n"
                                 "\n"
                                 "\"filename\" is the name of the text file that contains the data with\n"
                                 "X Y pairs on each line\n"
                                 "\n"
                                 "All options start with a \"/\" followed by a single letter. If the\n"
                                 "option requires a parameter then the parameter must be separated from\n"
                                 "option letter by one or more spaces.\n"
                                 "\n"
                                 "Options:-\n"
                                 "  /h           Print this help message\n"
                                 "  /e number    Number of exponentials to fit. Defaults to 1\n"
                                 "  /d           Fits a DC offset\n"
                                 "  /a string    Algorithm to use (defaults to marq). This can be:-\n"
                                 "                 marq        Marquardt\n"
                                 "                 simp        Simplex\n"
                                 "                 bfgs        Broyden-Fletcher-Goldfarb-Shanno\n"
                                 "                 sa          Simulated Annealing\n"
                                 "                 ga          Genetic Algorithm\n"
                                 "  /i number    Maximum number of iterations. Defaults to 1000\n"
                                 "  /t number    Tolerance. Defaults to 1e-20\n"
                                 "\n"
                                 "Example:-\n"
                                 "curvan data7.txt /d /e 2 /a simp /t 0.0001\n";
    // The third row shows that options after "/h" are not acted on.
    for (const auto &args :
         std::vector<std::vector<std::string>>{{"/h"}, {"/H"}, {"missing.txt", "/h", "/e", "2"}}) {
        const auto o = Curvan(args);
        EXPECT_EQ(o.out, expected) << args[0];
        EXPECT_EQ(o.status, 0);
        // The expected text has 26 lines, so this also checks that lines() splits on each newline.
        EXPECT_EQ(o.lines().size(), 26u);
    }
}

// One row of the table: the arguments, the exact output expected, and the exit status.
struct MessageCase {
    std::vector<std::string> args;
    std::string out;
    int status;
};

TEST_F(Cli, OptionCheckAndValueErrorsPrintOneLineAndFitNothing)
{
    // Option check messages end the run with status 0, while bad values, range errors and file
    // errors give status 1.
    const std::vector<MessageCase> cases{
        {{"data.txt", "/x"}, "Invalid option at position 2: \"x\".\n", 0},
        {{"data.txt", "/d", "/X"}, "Invalid option at position 3: \"x\".\n", 0},
        {{"data.txt", "/dq"}, "Invalid option at position 2: \"q\".\n", 0},
        {{"data.txt", "/"}, "Invalid option at position 2: \"/\".\n", 0},
        {{"data.txt", "//long=3"}, "Invalid option at position 2: \"long\".\n", 0},
        {{"data.txt", "//name"}, "Invalid option at position 2: \"name\".\n", 0},
        {{"data.txt", "/e"}, "Option at position 2 needs an argument : e.\n", 0},
        {{"data.txt", "/e", "/d"}, "Option at position 2 needs an argument : e.\n", 0},
        {{"data.txt", "/E", ""}, "Option at position 2 needs an argument : e.\n", 0},
        {{"data.txt", "/ed", "2"}, "Option at position 2 needs an argument : e.\n", 0},
        {{"data.txt", "/d", "/a"}, "Option at position 3 needs an argument : a.\n", 0},
        {{"data.txt", "/i", "5", "/t"}, "Option at position 4 needs an argument : t.\n", 0},
        // The value after an option is consumed unexamined: "/x" there would have been refused.
        {{"/h", "/x"}, "Invalid option at position 2: \"x\".\n", 0},
        {{"data.txt", "/e", "-1"}, "\"\" is an invalid integer.\n", 1},
        {{"data.txt", "/e", "2.5"}, "\"2.5\" is an invalid integer.\n", 1},
        {{"data.txt", "/i", "ten"}, "\"ten\" is an invalid integer.\n", 1},
        {{"data.txt", "/i", "99999999999"}, "\"99999999999\" is an invalid integer.\n", 1},
        {{"data.txt", "/t", "1e-"}, "\"1e-\" is an invalid float.\n", 1},
        {{"data.txt", "/t", "0,001"}, "\"0,001\" is an invalid float.\n", 1},
        {{"data.txt", "/t", "1e999"}, "\"1e999\" is an invalid float.\n", 1},
        {{"data.txt", "/e", "11"}, "The number of exponentials must be from 1 to 10.\n", 1},
        {{"data.txt", "/e", "+2147483647"}, "The number of exponentials must be from 1 to 10.\n", 1},
        {{"data.txt", "/e", "0"}, "Division by zero.\n", 1},
        {{"missing.txt"}, "File not found.\n", 1},
        {{"nofolder/data.txt"}, "Path not found.\n", 1},
        {{"data.txt/x"}, "Path not found.\n", 1},
        {{"."}, "The data file is a folder, not a regular file.\n", 1},
        // The first argument is the file name whatever it is, even an option.
        {{"/d"}, "File not found.\n", 1},
    };
    for (const auto &c : cases) {
        const auto o = Curvan(c.args);
        // The arguments joined by spaces, so a failing row names itself.
        std::string shown;
        for (const auto &a : c.args) shown += a + " ";
        EXPECT_EQ(o.out, c.out) << shown;
        EXPECT_EQ(o.status, c.status) << shown;
    }
}

TEST_F(Cli, ResultLinesAreFixedPointWithFourteenDecimalsInThirtyColumns)
{
    // Two exponentials and a constant give 5 lines: the constant, then an amplitude and a rate for
    // each exponential.
    const auto o = Curvan({"data.txt", "/e", "2", "/d"});
    ASSERT_EQ(o.status, 0) << o.out;
    const auto lines = o.lines();
    ASSERT_EQ(lines.size(), 5u);
    // Leading blanks, an optional minus, digits, a point and exactly 14 decimals; with the
    // 30-character length this means right-aligned in 30 columns.
    const std::regex fixed(R"( *-?[0-9]+\.[0-9]{14})");
    for (const auto &l : lines) {
        EXPECT_TRUE(std::regex_match(l, fixed)) << l;
        EXPECT_EQ(l.size(), 30u) << l;
    }
    // A number longer than the field is printed whole.
    WriteFile(dir + "/huge.txt", "0 1e20\n1 5e19\n2 2.5e19\n3 1.25e19\n");
    const auto big = Curvan({"huge.txt"});
    ASSERT_EQ(big.status, 0) << big.out;
    const auto amplitude = big.lines().at(1);
    EXPECT_TRUE(std::regex_match(amplitude, fixed)) << amplitude;
    EXPECT_GT(amplitude.size(), 30u);
    // The tolerance is relative: one part in a billion of 1e20.
    EXPECT_NEAR(std::stod(amplitude), 1e20, 1e20 * 1e-9);
}

TEST_F(Cli, RepeatedAndCaseFoldedOptionsCountFromTheLastOccurrence)
{
    // The later "/e 3" replaces "/e 2": 1 + 2 * 3 = 7 lines.
    EXPECT_EQ(Curvan({"data.txt", "/e", "2", "/e", "3"}).lines().size(), 7u);
    EXPECT_EQ(Curvan({"data.txt", "/E", "2"}).lines().size(), 5u);
    // Grouped letters pass the check but match no option: one exponential, no constant term.
    const auto grouped = Curvan({"data.txt", "/de", "2"});
    EXPECT_EQ(grouped.out, Curvan({"data.txt"}).out);
    // Three values: the constant (zero), one amplitude and one rate.
    EXPECT_EQ(Values(grouped).size(), 3u);
    // With the constant term the first line is the fitted constant, not zero.
    EXPECT_GT(Values(Curvan({"data.txt", "/d"}))[0], 0.0);
    EXPECT_EQ(Values(Curvan({"data.txt"}))[0], 0.0);
}

TEST_F(Cli, AlgorithmNamesAreLowerCasedAndUnknownNamesKeepMarquardt)
{
    // Both simp runs are held to 50 iterations, so the two outputs can be compared exactly.
    const std::string marq = Curvan({"data.txt", "/e", "2", "/a", "marq"}).out;
    const std::string simp = Curvan({"data.txt", "/e", "2", "/a", "simp", "/i", "50"}).out;
    // "SIMP" gives the same result as "simp", which shows the name is lower-cased.
    EXPECT_EQ(Curvan({"data.txt", "/e", "2", "/a", "SIMP", "/i", "50"}).out, simp);
    EXPECT_NE(simp, marq);  // 50 simplex moves cannot reach what Marquardt reaches
    EXPECT_EQ(Curvan({"data.txt", "/e", "2"}).out, marq);
    // An unknown name gives the same output as the default, so Marquardt stays selected.
    EXPECT_EQ(Curvan({"data.txt", "/e", "2", "/a", "levenberg"}).out, marq);
    // These algorithms are only checked for a successful exit and the line count, not for their
    // values.
    for (const char *name : {"bfgs", "sa", "ga"}) {
        const auto o = Curvan({"data.txt", "/e", "2", "/a", name, "/i", "200"});
        EXPECT_EQ(o.status, 0) << name;
        EXPECT_EQ(o.lines().size(), 5u) << name;
    }
}

TEST_F(Cli, IterationLimitAndToleranceReachTheFit)
{
    // No iteration leaves the starting values (scaled back); a loose tolerance stops early.
    const auto none = Values(Curvan({"data.txt", "/i", "0"}));
    const auto full = Values(Curvan({"data.txt"}));
    ASSERT_EQ(none.size(), 3u);
    EXPECT_NE(none, full);
    EXPECT_DOUBLE_EQ(none[1], 1.0);  // first Y, as the amplitude starts at the first scaled Y
    // Both runs use simplex and differ only in /t, so a different result can only come from the
    // tolerance.
    const auto loose = Values(Curvan({"data.txt", "/a", "simp", "/t", "0.1"}));
    const auto tight = Values(Curvan({"data.txt", "/a", "simp"}));
    EXPECT_NE(loose, tight);
}

TEST_F(Cli, AnAbsolutePathIsTheFileNameNotAnOption)
{
    const std::string path = dir + "/data.txt";
    // The absolute path begins with "/", like an option, yet as the first argument it is read as
    // the file name.
    ASSERT_EQ(path[0], '/');
    EXPECT_EQ(Curvan({path}).out, Curvan({"data.txt"}).out);
    // The check counts positions from the file name, so "/x" is reported at position 2.
    EXPECT_EQ(Curvan({path, "/x"}).out, "Invalid option at position 2: \"x\".\n");
    EXPECT_EQ(Curvan({"/nowhere/data.txt"}).out, "Path not found.\n");
}

TEST_F(Cli, NoArgumentReadsStandardInput)
{
    // With no arguments the data come from standard input, and the output matches the same data
    // read by name.
    const auto o = RunCurvan({}, dir, DecayData());
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, Curvan({"data.txt"}).out);
}

}  // namespace
