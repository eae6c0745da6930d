// What the host sees of a whole program run: the error lines, the exit status, the exit check.
#include "seqlib_fixture.h"

#include <filesystem>

namespace fs = std::filesystem;

// Each run writes system/rg.tab with eleven lines from 0 to 100 in steps of 10, writes the
// parameter text as p.par, and runs the probe program on p.par inside the temporary installation.
class ProbeRun : public ::testing::Test {
protected:
    RunResult run(const std::string &params)
    {
        install.write_root_file("system/rg.tab", "0\n10\n20\n30\n40\n50\n60\n70\n80\n90\n100\n");
        install.write_work_file("p.par", params);
        return install.run(SEQLIB_PROBE_PROGRAM, {"p.par"});
    }
    TempInstall install;
};

// With ACTION return the run ends with no finished program, so only the exit check reports, with
// code 10001 and the undefined-error text, and no p.bin is written.
TEST_F(ProbeRun, ProgramThatNeverFinishesIsReportedAtExit)
{
    const RunResult result = run("ACTION return\n");
    EXPECT_EQ("Sequence Error 10001\nUndefined error\n", result.out);
    EXPECT_EQ(0, result.exit_code) << "the exit check leaves the status alone";
    EXPECT_FALSE(fs::exists(install.work() / "p.bin"));
}

TEST_F(ProbeRun, ProgramErrorWithItsOwnMessage)
{
    const RunResult result = run("ACTION text\nSETTINGS 7\n");
    EXPECT_EQ("Sequence Error 901\nEcho time too short\n", result.out) << "reported once, no exit check";
    // 901 & 0xFF is 133.
    EXPECT_EQ(901 & 0xFF, result.exit_code) << "the platform keeps the low 8 bits of the status";
}

TEST_F(ProbeRun, MissingSettingsAfterTheFileIsWritten)
{
    struct Case {
        int settings;
        int code;
        const char *message;
    };
    // Frequency is checked before RF amplitude and receiver gain, and the first missing one
    // decides the code: SETTINGS 0 fails on frequency just like 6, and 7 passes all three. The
    // 16384-byte p.bin is already on disk when the error is reported.
    for (const Case &c : {Case{6, 19, "SetFrequency Missing"}, Case{5, 20, "SetRFA Missing"},
                          Case{3, 21, "SetRG Missing"}, Case{0, 19, "SetFrequency Missing"}}) {
        // p.bin is removed first so the size check sees the file written by this run.
        fs::remove(install.work() / "p.bin");
        const RunResult result = run("SETTINGS " + std::to_string(c.settings) + "\n");
        EXPECT_EQ(c.code, result.exit_code) << c.settings;
        EXPECT_EQ("Sequence Error " + std::to_string(c.code) + "\n" + c.message + "\n", result.out);
        EXPECT_EQ(16384u, fs::file_size(install.work() / "p.bin"));
    }
    const RunResult ok = run("SETTINGS 7\n");
    EXPECT_EQ(0, ok.exit_code);
    EXPECT_EQ("", ok.out);
}

TEST_F(ProbeRun, ListingModeHasNoExitCheck)
{
    // In listing mode the probe writes each parameter's name and type to l.par, creates an empty
    // l.par.units, prints EXIT and ends with status 0.
    const RunResult result = install.run(SEQLIB_PROBE_PROGRAM, {"l.par", "get"});
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("EXIT\n", result.out);
    EXPECT_EQ("ACTION               string\nSETTINGS                int\n", install.read_work_file("l.par"));
    EXPECT_EQ("", install.read_work_file("l.par.units"));
    EXPECT_TRUE(fs::exists(install.work() / "l.par.units"));
}
