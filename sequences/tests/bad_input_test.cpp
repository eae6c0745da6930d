// Bad input that a sequence program must refuse with its error instead of compiling a program:
// a parameter file that cannot be read, a missing installation folder, and values that the
// registers and counts of the pulse programmer cannot hold. Each refusal prints the error and
// its message, ends with the code and writes no .bin; the values at the edge of each range still
// compile. The sample experiments of share/examples are the starting point of every case.
#include "binfile/file_words.h"
#include "sequence_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The sample parameter file of a program with some values replaced (or added).
std::string sample_parameters(const std::string &program, const std::map<std::string, std::string> &changes)
{
    // The sample .par lives in an "examples" folder beside the sample installation root, the
    // parent of TESSORA_SAMPLE_ROOT. If that file fails to open, getline yields no lines and the
    // text holds only the changes.
    std::ifstream in(fs::path(TESSORA_SAMPLE_ROOT).parent_path() / "examples" / (program + ".par"));
    std::string text, line;
    // This is a working copy of the changes. Each entry is erased once it has replaced a line, so
    // whatever is left after the loop names parameters the sample lacks, and these are appended.
    std::map<std::string, std::string> left = changes;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        // The first whitespace-separated word of the line is taken as the parameter name. The rest
        // of the line is dropped when a change replaces it.
        words >> name;
        // Only the first line with a given name is replaced, because the change is erased right
        // after. A later line of the same name keeps its sample value.
        if (const auto change = left.find(name); change != left.end()) {
            line = name + " " + change->second;
            left.erase(change);
        }
        text += line + "\n";
    }
    // Additions follow the map's key order. For example, changes {"A": "1", "B": "2"} that are
    // absent from the sample end the text with "A 1\nB 2\n".
    for (const auto &[name, value] : left) text += name + " " + value + "\n";
    return text;
}

class BadInput : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so each test gets its own sample installation. A
    // configuration written or a file removed in one test does not reach the next.
    void SetUp() override { install.use_sample_installation(); }

    // Runs the program on its sample experiment with the changes.
    RunResult run(const std::string &program, const std::map<std::string, std::string> &changes,
                  const RunOptions &options = {})
    {
        // Any .bin from the previous case is deleted first, so the later check that no .bin exists
        // speaks for this run alone.
        install.write_work_file(program + ".par", sample_parameters(program, changes));
        fs::remove(bin(program));
        // The program gets the parameter file name as its only argument.
        return install.run(program, {program + ".par"}, options);
    }
    // The compiled file takes the stem of the parameter file, here the program name.
    fs::path bin(const std::string &program) const { return install.work() / (program + ".bin"); }

    TempInstall install;
};

// One refused case: the program, its parameter changes, the expected exit code, and the last line
// the program prints.
struct Refusal {
    const char *program;
    std::map<std::string, std::string> changes;
    int code;
    const char *message;  // the line after "Sequence Error <code>"
};

TEST_F(BadInput, ValuesTheirRegisterOrCountCannotHoldAreRefusedNamingTheParameter)
{
    // Each case changes one parameter. Values are echoed in the program's own number form, so
    // "1e308" comes back as "1e+308". The Echoes = 2147483647 cases name SI, because it is the
    // points per scan that overflow. ircpmg with D1 = nan is refused as an event that is too short
    // (code 2), not as a range error (code 34).
    const Refusal refusals[] = {
        {"fid", {{"NS", "-1"}}, 34, "Parameter out of range: NS = -1 (0 or more)"},
        {"fid",
         {{"NS", "2147483648"}},
         34,
         "Parameter out of range: NS = 2147483648 (beyond the 32-bit integer range)"},
        {"fid", {{"DS", "-3"}}, 34, "Parameter out of range: DS = -3 (0 or more)"},
        {"fid", {{"RFA", "-1"}}, 34, "Parameter out of range: RFA = -1 (0 to 1023)"},
        {"fid", {{"RFA", "1024"}}, 34, "Parameter out of range: RFA = 1024 (0 to 1023)"},
        {"fid", {{"RFA", "1e308"}}, 34, "Parameter out of range: RFA = 1e+308 (0 to 1023)"},
        {"fid",
         {{"SF", "-1"}},
         34,
         "Parameter out of range: SF = -1 MHz (0 up to the transmitter clock of 400 MHz)"},
        {"fid",
         {{"SF", "nan"}},
         34,
         "Parameter out of range: SF = nan MHz (0 up to the transmitter clock of 400 MHz)"},
        {"fid",
         {{"SF", "400"}},
         34,
         "Parameter out of range: SF = 400 MHz (0 up to the transmitter clock of 400 MHz)"},
        {"stecpmg",
         {{"Echoes", "-2147483649"}},
         34,
         "Parameter out of range: Echoes = -2147483649 (beyond the 32-bit integer range)"},
        {"bpgste",
         {{"C1", "-2147483649"}},
         34,
         "Parameter out of range: C1 = -2147483649 (beyond the 32-bit integer range)"},
        {"pgse",
         {{"G1", "1e10"}},
         34,
         "Parameter out of range: G1 = 1e+10 (beyond the 32-bit integer range)"},
        {"pgste", {{"C1", "nan"}}, 34, "Parameter out of range: C1 = nan (not a number)"},
        {"cpmg",
         {{"Echoes", "2147483647"}},
         34,
         "Parameter out of range: SI = 32 (with the loop counts, more than 2147483647 points per scan)"},
        {"ircpmg",
         {{"Echoes", "2147483647"}},
         34,
         "Parameter out of range: SI = 32 (with the loop counts, more than 2147483647 points per scan)"},
        {"pgsecpmg",
         {{"Echoes", "2147483647"}},
         34,
         "Parameter out of range: SI = 32 (with the loop counts, more than 2147483647 points per scan)"},
        {"pgsecpmg",
         {{"G2", "-3e9"}},
         34,
         "Parameter out of range: G2 = -3e+09 (beyond the 32-bit integer range)"},
        {"ircpmg", {{"D1", "nan"}}, 2, "Event too short"},
    };
    for (const Refusal &r : refusals) {
        const std::string what =
            std::string(r.program) + " " + r.changes.begin()->first + " " + r.changes.begin()->second;
        const RunResult result = run(r.program, r.changes);
        EXPECT_EQ(r.code, result.exit_code) << what;
        const std::string expected = "Sequence Error " + std::to_string(r.code) + "\n" + r.message + "\n";
        // Only the tail of the output, as long as the expected text, is compared, so anything
        // printed before the error is allowed. std::min stops substr from starting before the
        // output's beginning when the output is shorter.
        EXPECT_EQ(result.out.substr(result.out.size() - std::min(result.out.size(), expected.size())),
                  expected)
            << what;
        EXPECT_FALSE(fs::exists(bin(r.program))) << what;
    }
}

TEST_F(BadInput, ValuesAtTheEdgeOfTheirRangeCompile)
{
    // These are the lowest and highest accepted values. NS = 0 and DS = 0 compile, and SF = 399.9
    // lies just under the 400 MHz value that is refused above.
    const std::pair<const char *, std::map<std::string, std::string>> accepted[] = {
        {"fid", {{"NS", "0"}, {"DS", "0"}, {"RFA", "1023"}}},
        {"fid", {{"RFA", "0"}, {"SF", "399.9"}}},
        {"fid", {{"RFA", "1023.9"}, {"NS", "2147483647"}}},  // the amplitude is truncated to 1023
    };
    for (const auto &[program, changes] : accepted) {
        EXPECT_EQ(0, run(program, changes).exit_code) << program << " " << changes.begin()->first;
        EXPECT_TRUE(fs::exists(bin(program))) << program;
    }
}

// The sample configuration with the lines given put before it: the first matching section and key
// count, so they override the sample's keys of the same name.
std::string configuration(const std::string &first_lines)
{
    // The check that the sample is not empty stops a missing sample file from letting a case run
    // on the given lines alone.
    std::ifstream in(fs::path(TESSORA_SAMPLE_ROOT) / "system" / "system.cfg");
    std::ostringstream sample;
    sample << in.rdbuf();
    EXPECT_FALSE(sample.str().empty());
    return first_lines + sample.str();
}

TEST_F(BadInput, ConfigurationValuesTheHardwareCannotTakeAreRefusedNamingTheKey)
{
    struct Case {
        const char *lines;   // put before the sample configuration
        const char *detail;  // after "Shim value too large: "
    };
    // Every configuration refusal shares exit code 15 and the prefix "Shim value too large",
    // whichever key is wrong. The allowed range depends on Type: Type 2 raises the maxpulse limit
    // to 53687091 and lowers the receiver clock to 40 MHz, and Type 3 brings the [ChanN] keys into
    // the checks. The control byte in RF1 is echoed as "?".
    const Case cases[] = {
        {"[sequence]\nRF1=2147483647\n", "[sequence] RF1 = 2147483647 (an RF output line, 1 to 4)"},
        {"[sequence]\nRF1=0\n", "[sequence] RF1 = 0 (an RF output line, 1 to 4)"},
        {"[sequence]\nRF1=5\n", "[sequence] RF1 = 5 (an RF output line, 1 to 4)"},
        {"[sequence]\nRF1=abc\n", "[sequence] RF1 = abc (an RF output line, 1 to 4)"},
        {"[sequence]\nRF2=-1\n", "[sequence] RF2 = -1 (an RF output line, 1 to 4)"},
        {"[sequence]\nRF3=99999999999\n", "[sequence] RF3 = 99999999999 (an RF output line, 1 to 4)"},
        {"[sequence]\nRF4=600\n", "[sequence] RF4 = 600 (an RF output line, 1 to 4)"},
        {"[sequence]\nRF1=9\x01x\n", "[sequence] RF1 = 9?x (an RF output line, 1 to 4)"},
        {"[sequence]\nmaxpulse=-1\n", "[sequence] maxpulse = -1 (0 to 21474836 us, the longest event)"},
        {"[sequence]\nmaxpulse=21474837\n",
         "[sequence] maxpulse = 21474837 (0 to 21474836 us, the longest event)"},
        {"[Hardware]\nType=2\n[sequence]\nmaxpulse=53687092\n",
         "[sequence] maxpulse = 53687092 (0 to 53687091 us, the longest event)"},
        {"[sequence]\nTXE=0.1\n", "[sequence] TXE = 0.1 (0.2 to 21474836.47 us, an event)"},
        {"[sequence]\nTXE=-5\n", "[sequence] TXE = -5 (0.2 to 21474836.47 us, an event)"},
        {"[sequence]\nTXE=nan\n", "[sequence] TXE = nan (0.2 to 21474836.47 us, an event)"},
        {"[sequence]\nTXE=1e400\n", "[sequence] TXE = 1e400 (0.2 to 21474836.47 us, an event)"},
        {"[sequence]\nTXE=21474836.48\n", "[sequence] TXE = 21474836.48 (0.2 to 21474836.47 us, an event)"},
        {"[Hardware]\nType=99999999999\n", "[Hardware] Type = 99999999999 (-2147483648 to 2147483647)"},
        {"[Gradients]\nShimY=2147483648\n", "[Gradients] ShimY = 2147483648 (-2147483648 to 2147483647)"},
        {"[Gradients]\nShimXMax=-1\n", "[Gradients] ShimXMax = -1 (0 to 2147483647)"},
        {"[Gradients]\nStrengthZ=inf\n", "[Gradients] StrengthZ = inf (a finite number)"},
        {"[Hardware]\nMixAmp=1024\n", "[Hardware] MixAmp = 1024 (0 to 1023)"},
        {"[Hardware]\nMixAmp=-1\n", "[Hardware] MixAmp = -1 (0 to 1023)"},
        {"[Hardware]\nMixFreq=100\n", "[Hardware] MixFreq = 100 (0 up to the receiver clock of 100 MHz)"},
        {"[Hardware]\nMixFreq=-0.5\n", "[Hardware] MixFreq = -0.5 (0 up to the receiver clock of 100 MHz)"},
        {"[Hardware]\nType=2\nMixFreq=40\n",
         "[Hardware] MixFreq = 40 (0 up to the receiver clock of 40 MHz)"},
        {"[Hardware]\nType=3\n[Chan1]\nTX=0\n", "[Chan1] TX = 0 (a transmitter line, 1 to 10)"},
        {"[Hardware]\nType=3\n[Chan2]\nTX=11\n", "[Chan2] TX = 11 (a transmitter line, 1 to 10)"},
        {"[Hardware]\nType=3\n[Chan3]\nRec=5\n", "[Chan3] Rec = 5 (a receiver, 0 to 4)"},
        {"[Hardware]\nType=3\n[Chan4]\nRec=-1\n", "[Chan4] Rec = -1 (a receiver, 0 to 4)"},
        {"[Hardware]\nType=3\n[Chan2]\nMixLine=10\n",
         "[Chan2] MixLine = 10 (a transmitter line with a tuning word, 1 to 9)"},
        {"[Hardware]\nType=3\n[Chan1]\nMixAmp=2000\n", "[Chan1] MixAmp = 2000 (0 to 1023)"},
        {"[Hardware]\nType=3\n[Chan4]\nMixFreq=1e3\n",
         "[Chan4] MixFreq = 1e3 (0 up to the receiver clock of 100 MHz)"},
    };
    for (const Case &c : cases) {
        install.write_root_file("system/system.cfg", configuration(c.lines));
        const RunResult result = run("fid", {});
        EXPECT_EQ(15, result.exit_code) << c.lines;
        // Here the whole output must match, not just its tail, so nothing may be printed before
        // the error.
        EXPECT_EQ(std::string("Sequence Error 15\nShim value too large: ") + c.detail + "\n", result.out);
        EXPECT_FALSE(fs::exists(bin("fid"))) << c.lines;
    }
    // The listing reads the configuration too.
    install.write_root_file("system/system.cfg", configuration("[sequence]\nRF1=2147483647\n"));
    // A run with the arguments "x.par" and "get" also ends with code 15 on the bad RF1.
    EXPECT_EQ(15, install.run("fid", {"x.par", "get"}).exit_code);
}

TEST_F(BadInput, ConfigurationValuesAtTheEdgeOfTheirRangeCompile)
{
    const char *const accepted[] = {
        "[sequence]\nRF1=4\nRF2=1\nRF3=4\nRF4=1\n",  // two channels may share a line
        "[sequence]\nTXE=0.2\nmaxpulse=21474836\n",
        "[Hardware]\nType=7\n",  // any other type is standard hardware
        "[Hardware]\nMixAmp=1023\nMixFreq=99.999\n",
        "[Hardware]\nType=2\nMixFreq=39.999\n[sequence]\nmaxpulse=53687091\n",
        "[Hardware]\nType=3\n[Chan1]\nTX=10\nRec=0\nMixLine=9\nMixAmp=1023\nMixFreq=0\n"
        "[Chan2]\nTX=1\nRec=4\nMixLine=1\n",
        "[Gradients]\nShimX=-2147483647\nShimXMax=2147483647\nStrengthX=-0.5\nStrengthY=0\n",
    };
    // Each accepted configuration must compile, and the output is shown if it does not.
    for (const char *lines : accepted) {
        install.write_root_file("system/system.cfg", configuration(lines));
        const RunResult result = run("fid", {});
        EXPECT_EQ(0, result.exit_code) << lines << result.out;
        EXPECT_TRUE(fs::exists(bin("fid"))) << lines;
    }
    // A maxpulse of 0 (also text that is no number) is read, and refuses the pulse.
    install.write_root_file("system/system.cfg", configuration("[sequence]\nmaxpulse=abc\n"));
    // The refusal then comes with code 8 when the pulse is compiled, not with code 15 while the
    // configuration is read.
    EXPECT_EQ(8, run("fid", {}).exit_code);
}

TEST_F(BadInput, LeastLoopCountDropsTheBodyAtOnce)
{
    // A count of 0 or less drops the loop body; the least int must neither wrap nor be counted down.
    ASSERT_EQ(0, run("stecpmg", {{"Echoes", "-2147483648"}}).exit_code);
    const binfile::FileWords image = binfile::read_file_words(bin("stecpmg").string());
    // In 64 bits, -2147483648 - 1 is -2147483649, and its low 32 bits are 0x7FFFFFFF. That is the
    // value the word must hold.
    EXPECT_EQ(0x7FFFFFFFu, image.word(30)) << "count - 1 in its low 32 bits";
    // The test must finish, so the 2147483647 pre-cycles must not be stepped through while
    // compiling.
    EXPECT_EQ(0, run("pgste", {{"C1", "2147483647"}}).exit_code)
        << "two thousand million pre-cycles, counted at once";
}

TEST_F(BadInput, ParameterFileThatCannotBeReadIsError32)
{
    // A folder and a FIFO named like parameter files cover inputs that exist but cannot be read as
    // a file. mkfifo comes from sys/stat.h.
    const fs::path folder = install.work() / "folder.par";
    fs::create_directory(folder);
    const fs::path fifo = install.work() / "fifo.par";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The reason in parentheses is the system's error text for the file name.
    const std::pair<std::string, std::string> cases[] = {
        {"nothere.par", "nothere.par (No such file or directory)"},
        {"folder.par", "folder.par (Is a directory)"},
        {"fifo.par", "fifo.par (Invalid argument)"},
    };
    // Both a pulse sequence and the magnet temperature program must report an unreadable parameter
    // file in the same way.
    for (const char *program : {"fid", "magtempset"}) {
        for (const auto &[name, detail] : cases) {
            const RunResult result = install.run(program, {name});
            EXPECT_EQ(32, result.exit_code) << program << " " << name;
            EXPECT_EQ("Sequence Error 32\nCannot read parameter file: " + detail + "\n", result.out)
                << program << " " << name;
        }
        // A missing parameter file must not leave a .bin of its stem behind.
        EXPECT_FALSE(fs::exists(install.work() / "nothere.bin"));
        // With no argument at all, the error is still code 32.
        const RunResult no_argument = install.run(program, {});
        EXPECT_EQ(32, no_argument.exit_code);
        EXPECT_EQ("Sequence Error 32\nCannot read parameter file: no parameter file given\n",
                  no_argument.out);
    }
}

TEST_F(BadInput, ByteOrderMarkBeforeTheFirstParameterIsSkipped)
{
    // The three-byte UTF-8 byte order mark sits in front of the first line, where it would
    // otherwise stick to the first parameter name.
    install.write_work_file("fid.par", "\xEF\xBB\xBF" + sample_parameters("fid", {}));
    ASSERT_EQ(0, install.run("fid", {"fid.par"}).exit_code);
    // Finding the sample's NS in the compiled file shows that the first parameter was read despite
    // the mark.
    EXPECT_EQ(16u, binfile::read_file_words(bin("fid").string()).word(27)) << "NS of the sample experiment";
}

TEST_F(BadInput, MissingInstallationFolderIsError33NamingIt)
{
    // Two bad roots are given through options.installation: a path that does not exist, and a path
    // to an ordinary file.
    const std::string missing = (install.work() / "nonexistent").string();
    const std::string file = (install.root() / "system" / "rg.tab").string();
    const std::pair<std::string, std::string> cases[] = {
        {missing, missing + " does not exist (from TESSORA_ROOT)"},
        {file, file + " is not a folder (from TESSORA_ROOT)"},
    };
    for (const auto &[root, detail] : cases) {
        RunOptions options;
        options.installation = root;
        const RunResult result = run("fid", {}, options);
        EXPECT_EQ(33, result.exit_code) << root;
        EXPECT_EQ("Sequence Error 33\nInstallation folder not found: " + detail + "\n", result.out);
        EXPECT_FALSE(fs::exists(bin("fid")));
    }
    // This case runs only when /opt/tessora is absent on the test machine, since otherwise the
    // default folder would be found. The expected message shows that an empty installation setting
    // counts as TESSORA_ROOT not being set.
    if (!fs::exists("/opt/tessora")) {
        RunOptions options;
        options.installation = "";
        const RunResult result = run("fid", {}, options);
        EXPECT_EQ(33, result.exit_code);
        EXPECT_EQ("Sequence Error 33\nInstallation folder not found: /opt/tessora does not exist "
                  "(TESSORA_ROOT is not set)\n",
                  result.out);
    }
    // A missing file inside an existing folder keeps its fallback: no gain table.
    fs::remove(install.root() / "system" / "rg.tab");
    // Without rg.tab, fid still compiles with exit code 0.
    EXPECT_EQ(0, run("fid", {}).exit_code);
}

TEST_F(BadInput, LongestParameterFileNamesCompile)
{
    // The .bin of a 255-character name has 255 characters too; the listing's units file name
    // would not fit beyond 249.
    for (size_t length : {249u, 255u}) {
        // Four characters are left for ".par", so the whole name is exactly 249 or 255 characters
        // long. ".bin" has the same length.
        const std::string stem(length - 4, 'p');
        install.write_work_file(stem + ".par", sample_parameters("fid", {}));
        EXPECT_EQ(0, install.run("fid", {stem + ".par"}).exit_code) << length;
        EXPECT_TRUE(fs::exists(install.work() / (stem + ".bin"))) << length;
    }
    // The listing name has no extension. Appending ".units" to its 249 characters gives 255.
    const std::string listing(249, 'l');
    EXPECT_EQ(0, install.run("fid", {listing, "get"}).exit_code);
    // The units file is named after the listing argument.
    EXPECT_TRUE(fs::exists(install.work() / (listing + ".units")));
}

}  // namespace
