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
    std::ifstream in(fs::path(TESSORA_SAMPLE_ROOT).parent_path() / "examples" / (program + ".par"));
    std::string text, line;
    std::map<std::string, std::string> left = changes;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (const auto change = left.find(name); change != left.end()) {
            line = name + " " + change->second;
            left.erase(change);
        }
        text += line + "\n";
    }
    for (const auto &[name, value] : left) text += name + " " + value + "\n";
    return text;
}

class BadInput : public ::testing::Test {
protected:
    void SetUp() override { install.use_sample_installation(); }

    // Runs the program on its sample experiment with the changes.
    RunResult run(const std::string &program, const std::map<std::string, std::string> &changes,
                  const RunOptions &options = {})
    {
        install.write_work_file(program + ".par", sample_parameters(program, changes));
        fs::remove(bin(program));
        return install.run(program, {program + ".par"}, options);
    }
    fs::path bin(const std::string &program) const { return install.work() / (program + ".bin"); }

    TempInstall install;
};

struct Refusal {
    const char *program;
    std::map<std::string, std::string> changes;
    int code;
    const char *message;  // the line after "Sequence Error <code>"
};

TEST_F(BadInput, ValuesTheirRegisterOrCountCannotHoldAreRefusedNamingTheParameter)
{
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
    };
    for (const Refusal &r : refusals) {
        const std::string what =
            std::string(r.program) + " " + r.changes.begin()->first + " " + r.changes.begin()->second;
        const RunResult result = run(r.program, r.changes);
        EXPECT_EQ(r.code, result.exit_code) << what;
        const std::string expected = "Sequence Error " + std::to_string(r.code) + "\n" + r.message + "\n";
        EXPECT_EQ(result.out.substr(result.out.size() - std::min(result.out.size(), expected.size())),
                  expected)
            << what;
        EXPECT_FALSE(fs::exists(bin(r.program))) << what;
    }
}

TEST_F(BadInput, ValuesAtTheEdgeOfTheirRangeCompile)
{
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

TEST_F(BadInput, LeastLoopCountDropsTheBodyAtOnce)
{
    // A count of 0 or less drops the loop body; the least int must neither wrap nor be counted down.
    ASSERT_EQ(0, run("stecpmg", {{"Echoes", "-2147483648"}}).exit_code);
    const binfile::FileWords image = binfile::read_file_words(bin("stecpmg").string());
    EXPECT_EQ(0x7FFFFFFFu, image.word(30)) << "count - 1 in its low 32 bits";
    EXPECT_EQ(0, run("pgste", {{"C1", "2147483647"}}).exit_code)
        << "two thousand million pre-cycles, counted at once";
}

TEST_F(BadInput, ParameterFileThatCannotBeReadIsError32)
{
    const fs::path folder = install.work() / "folder.par";
    fs::create_directory(folder);
    const fs::path fifo = install.work() / "fifo.par";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::pair<std::string, std::string> cases[] = {
        {"nothere.par", "nothere.par (No such file or directory)"},
        {"folder.par", "folder.par (Is a directory)"},
        {"fifo.par", "fifo.par (Invalid argument)"},
    };
    for (const char *program : {"fid", "magtempset"}) {
        for (const auto &[name, detail] : cases) {
            const RunResult result = install.run(program, {name});
            EXPECT_EQ(32, result.exit_code) << program << " " << name;
            EXPECT_EQ("Sequence Error 32\nCannot read parameter file: " + detail + "\n", result.out)
                << program << " " << name;
        }
        EXPECT_FALSE(fs::exists(install.work() / "nothere.bin"));
        const RunResult no_argument = install.run(program, {});
        EXPECT_EQ(32, no_argument.exit_code);
        EXPECT_EQ("Sequence Error 32\nCannot read parameter file: no parameter file given\n",
                  no_argument.out);
    }
}

TEST_F(BadInput, ByteOrderMarkBeforeTheFirstParameterIsSkipped)
{
    install.write_work_file("fid.par", "\xEF\xBB\xBF" + sample_parameters("fid", {}));
    ASSERT_EQ(0, install.run("fid", {"fid.par"}).exit_code);
    EXPECT_EQ(16u, binfile::read_file_words(bin("fid").string()).word(27)) << "NS of the sample experiment";
}

TEST_F(BadInput, MissingInstallationFolderIsError33NamingIt)
{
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
    EXPECT_EQ(0, run("fid", {}).exit_code);
}

TEST_F(BadInput, LongestParameterFileNamesCompile)
{
    // The .bin of a 255-character name has 255 characters too; the listing's units file name
    // would not fit beyond 249.
    for (size_t length : {249u, 255u}) {
        const std::string stem(length - 4, 'p');
        install.write_work_file(stem + ".par", sample_parameters("fid", {}));
        EXPECT_EQ(0, install.run("fid", {stem + ".par"}).exit_code) << length;
        EXPECT_TRUE(fs::exists(install.work() / (stem + ".bin"))) << length;
    }
    const std::string listing(249, 'l');
    EXPECT_EQ(0, install.run("fid", {listing, "get"}).exit_code);
    EXPECT_TRUE(fs::exists(install.work() / (listing + ".units")));
}

}  // namespace
