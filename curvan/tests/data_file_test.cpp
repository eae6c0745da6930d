// Reading the data file: separators, line ends, extra numbers, the end of the file and Ctrl-Z, a
// byte-order mark, the limits of the data vectors, and the floating-point faults of scaling and
// starting values.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "curvan/options.h"
#include "scratch_folder.h"
#include "run_curvan.h"

using run_curvan::RunCurvan;
using run_curvan::WriteFile;

namespace {

// Four points of a decay, as a plain file.
const std::string kClean = "0 1\n1 0.5\n2 0.3\n3 0.2\n";

class DataFile : public ::testing::Test {
protected:
    run_curvan::Outcome Fit(const std::string &content, std::vector<std::string> options = {})
    {
        WriteFile(dir + "/d.txt", content);
        options.insert(options.begin(), "d.txt");
        return RunCurvan(options, dir);
    }
    ScratchFolder scratch;
    std::string dir = scratch.path().string();
};

struct SameAs {
    const char *what;
    std::string variant;
    std::string clean;
};

TEST_F(DataFile, LayoutVariantsReadTheSamePointsAsTheCleanFile)
{
    const std::vector<SameAs> cases{
        {"blank lines between points", "0 1\n\n1 0.5\n  \n\n2 0.3\n3 0.2\n", kClean},
        {"tabs and several blanks", "0\t1\n   1    0.5\n2\t \t0.3\n3 0.2\n", kClean},
        {"extra numbers after Y", "0 1 7 8\n1 0.5 9\n2 0.3 x y z\n3 0.2 -1\n", kClean},
        {"CR LF line ends", "0 1\r\n1 0.5\r\n2 0.3\r\n3 0.2\r\n", kClean},
        {"CR line ends", "0 1\r1 0.5\r2 0.3\r3 0.2\r", kClean},
        {"no final line end", "0 1\n1 0.5\n2 0.3\n3 0.2", kClean},
        {"Ctrl-Z after the last line end", kClean + "\x1a", kClean},
        {"Ctrl-Z right after the last Y", "0 1\n1 0.5\n2 0.3\n3 0.2\x1a", kClean},
        {"Ctrl-Z ends the file", kClean + "\x1a" + "4 0.1\n", kClean},
        {"a single number takes its Y from the next line", "0\n1\n1 0.5\n2 0.3\n3 0.2\n", kClean},
        {"a last line of one number gives Y = 0", kClean + "4\n", kClean + "4 0\n"},
        {"signs, points and exponents", "+0 1.0\n1. 5e-1\n2 .3\n3E0 +2.0E-1\n", kClean},
        {"a UTF-8 byte-order mark at the start", "\xEF\xBB\xBF" + kClean, kClean},
        {"control characters separate",
         "0\x01"
         "1\n1\x0b"
         "0.5\n2\f0.3\n3 0.2\n",
         kClean},
    };
    const std::string expected = Fit(kClean).out;
    ASSERT_EQ(RunCurvan({"d.txt"}, dir).status, 0);
    for (const auto &c : cases) {
        const auto variant = Fit(c.variant);
        EXPECT_EQ(variant.out, Fit(c.clean).out) << c.what;
        EXPECT_EQ(variant.status, 0) << c.what;
    }
    EXPECT_EQ(Fit(kClean + "4\n").out, Fit(kClean + "4 0\n").out);
    EXPECT_NE(Fit(kClean + "4\n").out, expected);  // the extra point did count
}

TEST_F(DataFile, MalformedFilesStopWithOneMessage)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {kClean + "\n", "Invalid input.\n"},   // X of the extra pair reads 0, its Y finds the end
        {kClean + "   ", "Invalid input.\n"},  // trailing blanks alike
        {kClean + "4", "Invalid input.\n"},    // a last single number without a line end
        {"0 1\n1 abc\n", "Invalid input.\n"},
        {"0 1\n1 0,5\n", "Invalid input.\n"},  // the decimal separator is the point
        {"0 1\n1 1e\n", "Invalid input.\n"},
        {"0 1\n1 1e999\n", "Invalid input.\n"},  // beyond a double
        {"0 1\n1 nan\n", "Invalid input.\n"},
        {"0 1\n1 \x1a 0.5\n", "Invalid input.\n"},  // Ctrl-Z met while skipping separators
        {"0 1\n1\n\x1a", "Invalid input.\n"},
        {"0 1\n\xEF\xBB\xBF"
         "1 0.5\n",
         "Invalid input.\n"},  // a byte-order mark anywhere but at the start is text
        {"", "No data points in the file.\n"},
        {"\xEF\xBB\xBF", "No data points in the file.\n"},
        {"\x1a"
         "0 1\n",
         "No data points in the file.\n"},
    };
    for (const auto &c : cases) {
        const auto o = Fit(c.first);
        EXPECT_EQ(o.out, c.second) << "content: " << c.first;
        EXPECT_EQ(o.status, 1) << "content: " << c.first;
    }
}

TEST_F(DataFile, FewerPointsThanParametersAreRefused)
{
    const std::vector<std::tuple<const char *, std::string, std::vector<std::string>, std::string>> cases{
        {"three points, two exponentials",
         "0 1\n1 0.5\n2 0.3\n",
         {"/e", "2"},
         "Too few data points: 3 for 4 parameters.\n"},
        {"four points, two exponentials and a constant",
         kClean,
         {"/e", "2", "/d"},
         "Too few data points: 4 for 5 parameters.\n"},
        // Counted before X is scaled, which a single point at X = 0 cannot be.
        {"one point at X = 1", "1 1\n", {}, "Too few data points: 1 for 2 parameters.\n"},
        {"one point at X = 0", "0 1\n", {}, "Too few data points: 1 for 2 parameters.\n"},
        {"one point at X = 0 with a constant", "0 1\n", {"/d"}, "Too few data points: 1 for 3 parameters.\n"},
        {"two points without a Y above zero",
         "0 0\n1 0\n",
         {"/e", "2"},
         "Too few data points: 2 for 4 parameters.\n"},
    };
    for (const auto &[what, content, options, message] : cases) {
        const auto o = Fit(content, options);
        EXPECT_EQ(o.out, message) << what;
        EXPECT_EQ(o.status, 1) << what;
    }
    EXPECT_EQ(Fit("0 1\n1 0.5\n", {"/e", "1"}).status, 0);  // as many points as parameters fit
    // Recovery data fit no constant term, so /d does not count against them.
    EXPECT_EQ(Fit("0 -1\n1 -0.2\n2 0.6\n3 0.8\n", {"/e", "2", "/d"}).status, 0);
}

TEST_F(DataFile, TheVectorsHoldIndicesUpToTheirUpperIndexAndNoMore)
{
    // MAX_DATA_SIZE is the upper index: 262145 points fit, one more is refused.
    std::string full;
    full.reserve(262146 * 24);
    char line[64];
    for (int i = 0; i <= 262144; ++i) {
        std::snprintf(line, sizeof line, "%d %.9f\n", i, std::exp(-i / 50000.0));
        full += line;
    }
    const auto fits = Fit(full);
    EXPECT_EQ(fits.status, 0) << fits.out;
    ASSERT_EQ(fits.lines().size(), 3u);
    EXPECT_NEAR(std::stod(fits.lines()[2]), 1 / 50000.0, 1e-9);
    const auto refused = Fit(full + "262145 0.005\n");
    EXPECT_EQ(refused.out, "Too many data points: at most 262145 can be fitted.\n");
    EXPECT_EQ(refused.status, 1);
    // A trailing blank line after a full file is the usual input fault, not an overflow.
    EXPECT_EQ(Fit(full + "\n").out, "Invalid input.\n");
}

TEST_F(DataFile, ScalingAndStartingValuesStopOnFloatingPointFaultsAndSayWhy)
{
    // The message on standard output is the processor's; the cause in the data on standard error.
    const std::string no_y = "No Y is above zero, and every Y is divided by the largest Y.\n";
    const std::string last_x =
        "Every X is divided by the last X, which is 0: list the points in order of rising X.\n";
    const std::string start_x = "The starting rate is 1 over the X of the first point below 1/2.718 of the "
                                "first Y, and that X is 0.\n";
    const std::string no_exponentials = "The starting amplitude is the first Y divided by the number of "
                                        "exponentials, and /e 0 asks for none.\n";
    const std::vector<
        std::tuple<const char *, std::string, std::vector<std::string>, std::string, std::string>>
        cases{
            {"no Y above zero, first Y zero",
             "0 0\n1 0\n2 0\n",
             {},
             "Invalid floating point operation.\n",
             no_y},
            {"no Y above zero, first Y negative", "0 -1\n1 -0.5\n2 0\n", {}, "Division by zero.\n", no_y},
            {"last X zero", "1 1\n2 0.5\n0 0.3\n", {}, "Division by zero.\n", last_x},
            {"descending X ending at zero", "3 0.2\n2 0.3\n1 0.5\n0 1\n", {}, "Division by zero.\n", last_x},
            {"first and last X zero",
             "0 1\n2 0.5\n0 0.3\n",
             {},
             "Invalid floating point operation.\n",
             last_x},
            {"no exponentials", kClean, {"/e", "0"}, "Division by zero.\n", no_exponentials},
            {"no exponentials, first Y zero",
             "0 0\n1 1\n2 0.5\n",
             {"/e", "0"},
             "Invalid floating point operation.\n",
             no_exponentials},
            {"the 1/e point at X zero", "0 1\n0 0.1\n1 0.05\n", {}, "Division by zero.\n", start_x},
            {"scaled X beyond a double",
             "1e300 1\n2e300 0.5\n1e-300 0.3\n",
             {},
             "Floating point overflow.\n",
             "An X divided by the last X is beyond a double.\n"},
        };
    for (const auto &[what, content, options, message, reason] : cases) {
        const auto o = Fit(content, options);
        EXPECT_EQ(o.out, message) << what;
        EXPECT_EQ(o.err, reason) << what;
        EXPECT_EQ(o.status, 1) << what;
    }
    // The same points in order of rising X fit.
    const auto rising = Fit("0 1\n1 0.5\n2 0.3\n3 0.2\n");
    EXPECT_EQ(rising.status, 0);
    EXPECT_EQ(rising.err, "");
}

TEST_F(DataFile, AConstantAskedOfRecoveryDataIsNotFittedAndTheRunSaysSo)
{
    // A decay to a negative baseline, -50 + 1000 exp(-x/50): a Y below zero makes it recovery data,
    // which are fitted without a constant term whatever /d says.
    std::string decay;
    char line[64];
    for (int i = 0; i < 100; ++i) {
        std::snprintf(line, sizeof line, "%d %.15g\n", 3 * i, -50 + 1000 * std::exp(-3 * i / 50.0));
        decay += line;
    }
    const auto asked = Fit(decay, {"/d"});
    const auto plain = Fit(decay);
    ASSERT_EQ(asked.status, 0) << asked.out;
    EXPECT_EQ(asked.out, plain.out);  // the documented result, unchanged
    EXPECT_EQ(run_curvan::Values(asked)[0], 0.0);
    EXPECT_EQ(asked.err,
              "/d ignored: a Y below zero after the first point makes these recovery data, which are "
              "fitted without a constant term (one exponential more, /e 2, can take its place).\n");
    EXPECT_EQ(plain.err, "");
    // With one exponential more the baseline is found: an amplitude of -50 at a rate of 0.
    const auto two = run_curvan::Values(Fit(decay, {"/e", "2"}));
    ASSERT_EQ(two.size(), 5u);
    const int baseline = std::abs(two[2]) < std::abs(two[4]) ? 1 : 3, decaying = 4 - baseline;
    EXPECT_NEAR(two[baseline], -50, 1e-6);
    EXPECT_NEAR(two[baseline + 1], 0, 1e-9);
    EXPECT_NEAR(two[decaying], 1000, 1e-6);
    EXPECT_NEAR(two[decaying + 1], 1 / 50.0, 1e-9);
    // At the most exponentials there is none more to offer; decay data fit their constant silently.
    EXPECT_EQ(Fit(decay, {"/d", "/e", "10", "/i", "1"}).err,
              "/d ignored: a Y below zero after the first point makes these recovery data, which are "
              "fitted without a constant term.\n");
    const auto offset = Fit(kClean, {"/d"});
    EXPECT_EQ(offset.err, "");
    EXPECT_EQ(offset.status, 0);
}

TEST(NumberText, ReadsEveryNumberAsStrtodDoesToTheLastBit)
{
    // Random numbers of every form the data file allows: signs, digits before and after the point,
    // leading zeros, exponents of either case and sign, few digits and many, from subnormal to
    // beyond a double. The C library's strtod is the reference: correctly rounded, like the reader.
    std::mt19937_64 rng(2024);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int k = 0; k < 200000; ++k) {
        std::string text;
        if (pick(3) == 0) text += pick(2) ? '-' : '+';
        const int before = pick(4) == 0 ? 0 : 1 + pick(pick(2) ? 6 : 20);
        for (int i = 0; i < before; ++i)
            text += static_cast<char>('0' + (i == 0 && pick(4) ? 1 + pick(9) : pick(10)));
        const int after = before == 0 ? 1 + pick(20) : (pick(2) ? pick(20) : -1);
        if (after >= 0) {
            text += '.';
            for (int i = 0; i < after; ++i) text += static_cast<char>('0' + pick(10));
        }
        if (pick(2))
            text += (pick(2) ? "e" : "E") +
                    std::string(pick(3) == 0 ? "+"
                                : pick(2)    ? "-"
                                             : "") +
                    std::to_string(pick(2) ? pick(30) : pick(340));
        errno = 0;
        const double want = std::strtod(text.c_str(), nullptr);
        const bool beyond = errno == ERANGE && std::isinf(want);
        double got = -12345.0;
        const bool read = curvan::ParseDecimalReal(text, got);
        ASSERT_EQ(read, !beyond) << text;
        if (read) {
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text << ": " << got << " for " << want;
        }
    }
    double v = 0.0;
    for (const char *bad : {"", "+", "-", ".", "e5", "1e", "1e+", "+-1", "-+1", "--1", "1.5.3", "inf", "nan",
                            "0x10", "1,5", " 1", "1 "})
        EXPECT_FALSE(curvan::ParseDecimalReal(bad, v)) << bad;
}

}  // namespace
