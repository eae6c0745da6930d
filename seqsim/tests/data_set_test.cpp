// The data set as the data link reads it back (the stand-in Brova is the reader), the safe
// replacement of its files, the noise and the frequency written for the host.
#include "brova/brova.h"
#include "scratch_folder.h"
#include "seqsim/data_set.h"
#include "finite_check.h"
#include "noise.h"
#include "seqsim/result_files.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace seqsim {
namespace {

namespace fs = std::filesystem;

class DataSetFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TESSORA_ROOT points at the scratch folder; the tests expect current.dat and current.par
        // to land in its !!data folder.
        fs::create_directories(root_ / "!!data");
        setenv("TESSORA_ROOT", root_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("TESSORA_ROOT");
        // Restores full owner permissions on !!data before the scratch folder is removed.
        fs::permissions(root_ / "!!data", fs::perms::owner_all);
    }
    std::string read(const fs::path &p)
    {
        // Reads the whole file as one string so the tests can compare exact text.
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ScratchFolder scratch_;
    // root_ is initialised from scratch_, so it must stay declared after it.
    const fs::path root_ = scratch_.path();
};

TEST_F(DataSetFiles, TheDataLinkReadsEveryPointBitForBit)
{
    std::vector<std::complex<double>> points;
    ComplexNoise noise(7);
    // 5000 noise points are scaled by powers of ten from 1e-20 to 1e19 (i % 40 - 20 runs from -20
    // to 19). Signed zeros and a subnormal beside a huge value follow, so the text round trip must
    // keep every bit, -0.0 included.
    for (int i = 0; i < 5000; ++i) points.push_back(noise.next(1.0) * std::pow(10.0, i % 40 - 20));
    points.push_back({0.0, -0.0});
    points.push_back({1e-310, -5e300});
    DataSetDescription d;
    d.comments = {"test data"};
    d.parameters = {{"sf", "20"}, {"filter", "100kHz"}, {"sample", "two components\tin water"}};
    d.parameter_comments = {"sample: two components in water"};
    write_files(data_set_files(points, d), data_folder());

    TessoraDataLink();
    // The buffers are sized to the link's maximum so that GetData can return every point it
    // serves.
    std::vector<double> re(kDataLinkMaxPoints), im(kDataLinkMaxPoints);
    const int32_t n = GetData(static_cast<int32_t>(kDataLinkMaxPoints), re.data(), im.data());
    ASSERT_EQ(n, static_cast<int32_t>(points.size()));
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(std::bit_cast<uint64_t>(re[i]), std::bit_cast<uint64_t>(points[i].real())) << i;
        EXPECT_EQ(std::bit_cast<uint64_t>(im[i]), std::bit_cast<uint64_t>(points[i].imag())) << i;
    }
    char value[32], kind[8];
    // The key was written as "sf" and is found as "SF", so the lookup ignores case; the tab and
    // blanks in the sample name come back as underscores.
    ASSERT_NE(GetParameter("SF", value, kind), 0);
    EXPECT_STREQ(value, "20");
    ASSERT_NE(GetParameter("filter", value, kind), 0);
    EXPECT_STREQ(value, "100kHz");
    ASSERT_NE(GetParameter("sample", value, kind), 0);
    EXPECT_STREQ(value, "two_components_in_water");
    CloseNMRDataLink();
    // Nothing is left beside the files.
    int entries = 0;
    // Only regular files are counted: two means the write left no extra file behind.
    for (const auto &e : fs::directory_iterator(root_ / "!!data")) entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 2);
}

TEST_F(DataSetFiles, NamesWithControlCharactersStayOnTheirLines)
{
    // A program file named "x<LF>y.bin" and a sample named with CR, ESC and DEL: the comment lines
    // keep them as \xNN (a tab stays), the parameter values as one word, and the link reads every
    // point and parameter.
    const std::vector<std::complex<double>> points{{1, 2}, {3, 4}, {5, 6}};
    DataSetDescription d;
    // Comment lines escape LF, CR, ESC and DEL as \xNN but keep the tab. Parameter values turn
    // each run of such characters into one underscore, so "x\ny" becomes "x_y". Parameter comments
    // are escaped too, with CR LF becoming \x0d\x0a.
    d.comments = {"seqsim: x\ny on \"a\rb\033c\177d\te\"", "3 points"};
    d.parameters = {{"sf", "20"}, {"program", "x\ny"}, {"sample", "a\rb\033c\177d"}};
    d.parameter_comments = {"sample: a\r\nb"};
    // Without a folder argument the files still land in root_/!!data, as the reads below expect.
    write_files(data_set_files(points, d));
    EXPECT_EQ(read(root_ / "!!data/current.dat"),
              "# seqsim: x\\x0ay on \"a\\x0db\\x1bc\\x7fd\te\"\n# 3 points\n1 2\n3 4\n5 6\n");
    EXPECT_EQ(read(root_ / "!!data/current.par"),
              "# Parameters of the data set simulated by seqsim: name, then value.\nsf 20\nprogram x_y\n"
              "sample a_b_c_d\n# sample: a\\x0d\\x0ab\n");
    TessoraDataLink();
    double re[8], im[8];
    // The buffers of 8 exceed the 3 points, so GetData returns the true count.
    EXPECT_EQ(GetData(8, re, im), 3);
    char value[32], kind[8];
    ASSERT_NE(GetParameter("program", value, kind), 0);
    EXPECT_STREQ(value, "x_y");
    CloseNMRDataLink();
}

TEST_F(DataSetFiles, AFailedWriteKeepsTheEarlierSet)
{
    DataSetDescription d;
    d.parameters = {{"sf", "20"}};
    const std::vector<std::complex<double>> first{{1, 2}}, second{{3, 4}, {5, 6}};
    write_files(data_set_files(first, d));
    const std::string dat = read(root_ / "!!data/current.dat"), par = read(root_ / "!!data/current.par");

    // current.par is a folder now: nothing may change, current.dat included.
    fs::remove(root_ / "!!data/current.par");
    // A folder named current.par makes the second write fail. The error must name that path with
    // the system's message, and current.dat must still hold the first set.
    fs::create_directory(root_ / "!!data/current.par");
    try {
        write_files(data_set_files(second, d));
        // Reaching this line means write_files returned without throwing.
        ADD_FAILURE() << "written";
    } catch (const OutputError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot write " + (root_ / "!!data/current.par").string() + ": Is a directory");
    }
    EXPECT_EQ(read(root_ / "!!data/current.dat"), dat);
    int entries = 0;
    // Two entries, current.dat and the current.par folder, mean the failed write left no extra
    // file behind.
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(root_ / "!!data")) ++entries;
    EXPECT_EQ(entries, 2);

    // A missing data folder.
    fs::remove_all(root_ / "!!data");
    // With the data folder gone, write_files must throw OutputError; the folder is recreated so
    // TearDown can reset its permissions.
    EXPECT_THROW(write_files(data_set_files(second, d)), OutputError);
    (void)par;
    fs::create_directories(root_ / "!!data");
}

// The points the data link serves and the count among the parameters it serves with them: one
// data set gives the same number twice.
std::pair<int32_t, int> served_pair()
{
    // 2048 slots hold the larger set of 1024 points with room to spare.
    std::vector<double> re(2048), im(2048);
    TessoraDataLink();
    const int32_t points = GetData(static_cast<int32_t>(re.size()), re.data(), im.data());
    char value[32] = "", kind[8] = "";
    // -1 marks a data set without a points parameter, so it can never match a served count.
    const int count = GetParameter("points", value, kind) != 0 ? std::atoi(value) : -1;
    CloseNMRDataLink();
    return {points, count};
}

TEST_F(DataSetFiles, TwoRunsAtOnceLeaveOneWholeDataSetAndTheLinkServesOnlyWholeOnes)
{
    // Two processes write data sets of 256 and of 1024 points, round after round, as two seqsim
    // runs started together do; the data link reads meanwhile.
    constexpr int kRounds = 60;
    std::vector<pid_t> writers;
    for (const int points : {256, 1024}) {
        // Each child writes its set kRounds times and exits with 1 on OutputError, otherwise 0;
        // _exit keeps the child from running the test framework's exit handling.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::vector<std::complex<double>> data(static_cast<std::size_t>(points), {1.0, -1.0});
            DataSetDescription d;
            d.parameters = {{"points", std::to_string(points)}};
            try {
                for (int round = 0; round < kRounds; ++round)
                    write_files(data_set_files(data, d), data_folder());
            } catch (const OutputError &) {
                _exit(1);
            }
            _exit(0);
        }
        writers.push_back(pid);
    }
    int reads = 0, mixed = 0;
    // The parent keeps reading until both children have exited. It reaps each with a non-blocking
    // waitpid and zeroes its pid so that no child is waited for twice.
    for (std::size_t running = writers.size(); running > 0;) {
        const auto [points, count] = served_pair();
        if (points > 0) ++reads;
        // A read counts as mixed when the served point count differs from the points parameter,
        // that is, data of one run with parameters of the other.
        if (points > 0 && points != count) ++mixed;
        for (pid_t &pid : writers) {
            int status = 0;
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                pid = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(mixed, 0) << "of " << reads << " data sets read while the runs wrote";
    const auto [points, count] = served_pair();
    // Once both runs are done, a whole set from one of them must remain.
    EXPECT_TRUE(points == 256 || points == 1024) << points;
    EXPECT_EQ(points, count) << "the points of one run with the parameters of the other";
}

TEST(Noise, GaussianOfTheGivenDeviationAndTheSameForASeed)
{
    std::vector<std::complex<double>> a(200000), b(200000), c(200000);
    // The same seed gives the same noise and another seed different noise; a deviation of 0.5
    // means a variance of 0.25.
    add_noise(a, 0.5, 42);
    add_noise(b, 0.5, 42);
    add_noise(c, 0.5, 43);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    double sum_re = 0, sum_im = 0, sq_re = 0, sq_im = 0, cross = 0, fourth = 0;
    for (const auto &p : a) {
        sum_re += p.real();
        sum_im += p.imag();
        sq_re += p.real() * p.real();
        sq_im += p.imag() * p.imag();
        cross += p.real() * p.imag();
        fourth += std::pow(p.real(), 4);
    }
    const double n = static_cast<double>(a.size());
    // Standard errors at n = 200000: mean 0.0011, variance 0.0008 (of 0.25), ...
    EXPECT_NEAR(sum_re / n, 0.0, 0.006);
    EXPECT_NEAR(sum_im / n, 0.0, 0.006);
    EXPECT_NEAR(sq_re / n, 0.25, 0.004);
    EXPECT_NEAR(sq_im / n, 0.25, 0.004);
    EXPECT_NEAR(cross / n, 0.0, 0.004);
    // The fourth moment divided by the squared variance (0.25 × 0.25) is 3 for a Gaussian.
    EXPECT_NEAR(fourth / n / (0.25 * 0.25), 3.0, 0.05);  // the kurtosis of a Gaussian
}

TEST(FrequencyText, TheShortestFrequencyOfTheTuningWord)
{
    // 20 MHz on a 400 MHz clock compiles to 214748364; 20.00135 MHz and 19.9999 MHz likewise to
    // their words; the 160 MHz clock of the older board.
    auto word = [](double mhz, double clock) {
        // The word is frequency / clock × 4294967295, truncated: 20e6 / 400e6 = 0.05, times
        // 4294967295 gives 214748364.75, so 214748364. Each check expects the shortest decimal
        // text of the frequency back.
        return static_cast<uint32_t>(std::trunc(mhz * 1000000.0 / clock * 4294967295.0));
    };
    EXPECT_EQ(word(20.0, 400e6), 214748364u);
    EXPECT_EQ(frequency_from_tuning_word(214748364u, 400e6), "20");
    EXPECT_EQ(frequency_from_tuning_word(word(20.00135, 400e6), 400e6), "20.00135");
    EXPECT_EQ(frequency_from_tuning_word(word(19.9999, 400e6), 400e6), "19.9999");
    EXPECT_EQ(frequency_from_tuning_word(word(20.0, 160e6), 160e6), "20");
    EXPECT_EQ(frequency_from_tuning_word(word(42.576, 400e6), 400e6), "42.576");
}

TEST(OneWord, BlanksBecomeUnderscores)
{
    // Runs of blanks and control characters become one underscore, leading and trailing ones are
    // dropped, and an empty string becomes "-".
    EXPECT_EQ(one_word("two-component test sample"), "two-component_test_sample");
    EXPECT_EQ(one_word("  a \t b  "), "a_b");
    EXPECT_EQ(one_word(""), "-");
    EXPECT_EQ(one_word("a\177\001b"), "a_b");
}

TEST(FiniteCheck, TheFirstNumberThatIsNotFinite)
{
    Simulation sim;
    sim.data = {{1, 2}, {0, -0.0}, {3, 4}};
    std::vector<EchoPoint> echoes{{0, 0.001, 2.0, {}}, {5, 0.002, 0.0, {}}};
    // Everything finite gives an empty string, and -0.0 counts as finite.
    EXPECT_EQ(first_non_finite(sim, echoes), "");
    echoes[1].time_s = std::nan("");
    // Echoes are numbered from 1 in the message.
    EXPECT_EQ(first_non_finite(sim, echoes), "echo 2 lies at time nan s with magnitude 0");
    sim.data[2] = {3, -HUGE_VAL};
    sim.data[1] = {std::nan(""), 0};
    // Data points are checked before echoes and numbered from 0. With a NaN at data[1], an
    // infinity at data[2] and the NaN echo, only point 1 is reported, printed as "nan 0".
    EXPECT_EQ(first_non_finite(sim, echoes), "point 1 of the data set is nan 0");
}

}  // namespace
}  // namespace seqsim
