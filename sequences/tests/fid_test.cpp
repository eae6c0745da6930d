// fid end to end: the listing, the compiled program cell by cell, its variants, and the errors
// the host can meet, each run as the host runs it.
#include "binfile/file_words.h"
#include "expected_events.h"
#include "sequence_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gain table of eleven rows, written as system/rg.tab. With it, RG 50 reads back as 500 in the low
// bits of words 80 to 83.
const char kGainTable[] = "0\n100\n200\n300\n400\n500\n600\n700\n800\n900\n1000\n";
// SW 100000 gives the 10 us dwell checked by dwell_us(). Overhead 12.5 plus DropPoints 8 x 10 us
// gives the 92.5 us lead in front of the 1024 x 10 us acquisition at cell 280.
const char kFilter100k[] = "CIC 50\nFilterControl 3\nDropPoints 8\nSW 100000\nOverhead 12.5\n";

// Each test gets its own TempInstall. SetUp fills its root with the gain table and filters and
// resets the parameters; run() writes them out and reads the program back into image.
class FidTest : public ::testing::Test {
protected:
    // Tests that loop over cases call SetUp again, so each case starts from these defaults with
    // only one parameter changed.
    void SetUp() override
    {
        install.write_root_file("system/rg.tab", kGainTable);
        install.write_root_file("filters/100kHz", kFilter100k);
        install.write_root_file("filters/1MHz", "SW 1000000\nOverhead 6\n");
        // Eleven parameter lines; TooManyParameterLines depends on this count.
        params = {{"NS", "8"},    {"DS", "2"},          {"P90", "6.5"},   {"RG", "50"},
                  {"SF", "20"},   {"DEAD", "12"},       {"RD", "500"},    {"RFA", "640"},
                  {"SI", "1024"}, {"Filter", "100kHz"}, {"Trigger", "no"}};
    }

    // Writes fid.par from params and runs fid on it; the program is read back when written.
    RunResult run(const std::vector<std::string> &extra_args = {}, const RunOptions &options = {})
    {
        std::string text;
        // params is a std::map, so the lines come out sorted by name, one "name value" pair per
        // line.
        for (const auto &[name, value] : params) text += name + " " + value + "\n";
        // Kept so a later check can tell whether fid.par was rewritten, for example by a listing.
        par_text = text;
        install.write_work_file("fid.par", text);
        // The parameter file is always the first argument; a mode word such as "get" or "nz"
        // follows it.
        std::vector<std::string> args = {"fid.par"};
        args.insert(args.end(), extra_args.begin(), extra_args.end());
        const RunResult result = install.run("fid", args, options);
        image = binfile::read_file_words((install.work() / "fid.bin").string());
        return result;
    }

    // Binds the shared checker to this fixture's image.
    void expect_events(const std::vector<ExpectedEvent> &table) const { ::expect_events(image, table); }

    // Word numbers at which two images differ.
    static std::vector<int> differences(const binfile::FileWords &a, const binfile::FileWords &b)
    {
        std::vector<int> words;
        for (int i = 0; i < 4096; ++i) {
            if (a.word(i) != b.word(i)) words.push_back(i);
        }
        return words;
    }

    TempInstall install;
    std::map<std::string, std::string> params;
    std::string par_text;  // the parameter file of the last run
    binfile::FileWords image;
};

// The event table on standard hardware, RF1 on line 1, trigger off, zeroing on (ticks at 100
// per microsecond).
std::vector<ExpectedEvent> standard_table()
{
    // Cells advance by 2. RD 500 ms is 50000000 ticks at 100 ticks per microsecond, and the
    // acquisition event's 1033250 ticks are 92.5 + 10240 us.
    std::vector<ExpectedEvent> table = {
        {256, 2500000, 0, 66, 0}, {258, 400, 0, 81, 0},
        {260, 5000000, 0, 44, 0}, {262, 10000, 0, 178, 0},
        {264, 100, 0, 1, 0},      {266, 250000, 0, 65, 0},
        {268, 5000, 0, 103, 0},   {270, 5000, 0, 104, 0},
        {272, 50000000, 0, 1, 0},  // RD 500 ms
        {274, 500, 0x20, 58, 1},   // TXE 5 us, phase from list 1
        {276, 650, 0x21, 1, 0},    // P90 6.5 us
        {278, 1200, 0, 12, 0},     // DEAD 12 us, receiver phase from list 1
        {280, 1033250, 16, 1, 4},  // 92.5 us lead + 1024 x 10 us
        {282, 1000, 0, 108, 0},    // step list 1
        {284, 5000, 0, 103, 0},   {286, 2500000, 0, 131072, 0x4001},
        {288, 1000, 0, 67, 3},    {290, 2233900, 0, 2, 264},
        {292, 5000000, 0, 1, 0},
    };
    // Adds eight transfer pairs on cells 294 to 324. They cycle through four buffers 2072 words
    // apart (word 21), first at 2500000 ticks each, then again at 7500000.
    int cell = 294;
    for (int32_t transfer_ticks : {2500000, 7500000}) {
        for (uint32_t buffer : {0u, 2072u, 4144u, 6216u}) {
            table.push_back({cell, 10000, 0, 103, buffer});
            table.push_back({cell + 2, transfer_ticks, 0, 131072, 0x4001});
            cell += 4;
        }
    }
    // Cell 326 (opcode 28, argument 292) points back to cell 292. The table ends with an all-zero
    // event at cell 330.
    table.push_back({326, 100000, 0, 28, 292});
    table.push_back({328, 1000000, 0, 16384, 0});
    table.push_back({330, 0, 0, 0, 0});
    return table;
}

}  // namespace

// A second argument "get" writes the listing instead of a program. Types go to x.par and units to
// x.par.units, and the run prints "EXIT".
TEST_F(FidTest, ListingMode)
{
    const RunResult result = install.run("fid", {"x.par", "get"});
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("EXIT\n", result.out);
    EXPECT_EQ("NS                      int\n"
              "DS                      int\n"
              "P90                  double\n"
              "RG                   double\n"
              "SF                   double\n"
              "DEAD                 double\n"
              "RD                   double\n"
              "RFA                  double\n"
              "SI                      int\n"
              "Filter               string\n"
              "Trigger              string\n",
              install.read_work_file("x.par"));
    // Only the seven parameters that have a unit appear in the units file.
    EXPECT_EQ("P90              us              \n"
              "RG               %               \n"
              "SF               MHz             \n"
              "DEAD             us              \n"
              "RD               ms              \n"
              "RFA              0-1023          \n"
              "Trigger          yes/no          \n",
              install.read_work_file("x.par.units"));
    EXPECT_FALSE(fs::exists(install.work() / "x.bin"));
}

// Only the exact word "get" selects the listing. A different case, extra letters or a trailing
// space all fall back to a normal run.
TEST_F(FidTest, AModeWordOtherThanGetMeansRunMode)
{
    for (const char *mode : {"GET", "gets", "get "}) {
        // Removing the program first makes each pass prove a fresh write.
        fs::remove(install.work() / "fid.bin");
        const RunResult result = run({mode});
        EXPECT_EQ(0, result.exit_code) << mode;
        EXPECT_EQ("", result.out) << mode;
        EXPECT_EQ(16384u, image.size_bytes()) << mode;
        EXPECT_EQ(par_text, install.read_work_file("fid.par")) << "not overwritten by a listing";
    }
}

TEST_F(FidTest, RunModeEventTable)
{
    const RunResult result = run();
    ASSERT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    // The size is asserted first, so a missing or short image stops the test before the
    // cell-by-cell check.
    ASSERT_EQ(16384u, image.size_bytes());
    expect_events(standard_table());
}

TEST_F(FidTest, RunModeHeaderWords)
{
    ASSERT_EQ(0, run().exit_code);
    // Words 14 to 17 carry RFA 640, words 80 to 83 carry RG, and word 4003 is the tick rate of 100
    // per microsecond.
    const std::map<int, uint32_t> words = {
        {0, 0x01020801},
        {1, 256},
        {2, 240},
        {4, 2400000},
        {27, 8},
        {39, 2},
        {19, 1024},
        {24, 1024},
        {89, 1024},
        {100, 1024},
        {88, 1024},
        {480, 0xD8},
        {481, 0},
        {6, 214748364},
        {7, 214748364},
        {8, 214748364},
        {9, 214748364},
        {28, 214748364},
        {92, 214748364},
        {14, 640},
        {15, 640},
        {16, 640},
        {17, 640},
        {80, 0x10000 | 500},
        {81, 0x10000 | 500},
        {82, 0x10000 | 500},
        {83, 0x10000 | 500},
        {26, 49},
        {91, 49},
        {95, 49},
        {99, 49},
        {84, 3},
        {87, 3},
        {25, 7},
        {98, 7},
        {21, 2072},
        {29, 0},
        {30, 0},
        {31, 0},
        {32, 0},
        {33, 0},
        {101, 0},
        {102, 10000000},
        {103, 0},
        {104, 0},
        {105, 0},
        {106, 0},
        {107, 0},
        {3072, 0x10061504},
        {4000, 0},
        {4001, 0},
        {4002, 278},
        {4003, 100},
        {4006, 0},
        {4007, 0},
        {4008, 4},
        {4009, 1},
        {4094, 0},
        {4095, 1},
    };
    for (const auto &[index, value] : words) EXPECT_EQ(value, image.word(index)) << "word " << index;
    // The 10 us dwell is 1 / SW 100000 Hz.
    EXPECT_DOUBLE_EQ(10.0, image.dwell_us());
}

TEST_F(FidTest, NoZeroingAndTriggerChangeOneOpcodeEach)
{
    // The standard image is kept as the reference for the variants.
    ASSERT_EQ(0, run().exit_code);
    const binfile::FileWords standard = image;

    ASSERT_EQ(0, run({"nz"}).exit_code);
    // Exactly one word differs: word 2 x 260 + 1 = 521, which holds cell 260's opcode. "nz" turns
    // opcode 44 into a plain event.
    EXPECT_EQ(std::vector<int>{2 * 260 + 1}, differences(standard, image));
    EXPECT_EQ(1u, image.event(260).opcode);

    // Uppercase "YES" still turns the trigger on. Cell 264 changes from opcode 1 to 107 and
    // nothing else moves.
    params["Trigger"] = "YES";
    ASSERT_EQ(0, run().exit_code);
    EXPECT_EQ(std::vector<int>{2 * 264 + 1}, differences(standard, image));
    EXPECT_EQ(107u, image.event(264).opcode);
}

TEST_F(FidTest, Rf1OnLineTwo)
{
    install.write_root_file("system/system.cfg", "[sequence]\nRF1=2\nRF2=1\n");
    ASSERT_EQ(0, run().exit_code);
    expect_events({{274, 500, 0x40, 58, 2}, {276, 650, 0x42, 1, 0}});
    EXPECT_EQ(278u, image.word(4002));
}

TEST_F(FidTest, LargerAcquisitionHalvesTheTransfer)
{
    params["SI"] = "4096";
    ASSERT_EQ(0, run().exit_code);
    // The transfer argument is 0x4000 | divider, with the divider 2 also in word 4095.
    // Accumulation (word 101) stays off.
    EXPECT_EQ(0x4002u, image.event(286).argument);
    EXPECT_EQ(4096u, image.word(88));
    EXPECT_EQ(2u, image.word(4095));
    EXPECT_EQ(0u, image.word(101));
}

TEST_F(FidTest, SlowHardware)
{
    // Type 2 runs at 40 ticks per microsecond: RD 500 ms is 20000000 ticks, TXE 5 us is 200 and
    // P90 6.5 us is 260.
    install.write_root_file("system/system.cfg", "[Hardware]\nType=2\n");
    ASSERT_EQ(0, run().exit_code);
    expect_events({
        {272, 20000000, 0, 1, 0},
        {274, 200, 0x20, 58, 1},
        {276, 260, 0x21, 1, 0},
        {280, 414050, 24, 1, 4},  // (12.5 x 2.5 + 80 + 10240) us at 40 ticks; mixer line on
        {290, 893560, 0, 2, 264},
    });
    EXPECT_EQ(536870911u, image.word(6));
    EXPECT_EQ(536870911u, image.word(9)) << "mixer oscillator at 20 - 0 MHz";
    EXPECT_EQ(0u, image.word(28)) << "receiver at the mixer frequency 0";
    EXPECT_EQ(640u, image.word(17)) << "the amplitude comes after the mixer";
    EXPECT_EQ(19u, image.word(26));
    EXPECT_EQ(2400000u, image.word(4));
    EXPECT_EQ(40u, image.word(4003));
    EXPECT_EQ(2u, image.word(4008));
}

TEST_F(FidTest, FourChannelHardware)
{
    install.write_root_file("system/system.cfg", "[Hardware]\nType=3\n[Chan1]\nTX=5\nRec=2\n");
    ASSERT_EQ(0, run().exit_code);
    // The receiver phase is split into four 50-tick steps. The data transfer is split into four
    // passes, each followed by a 100-tick event, before the jumps back to cells 302 and 298.
    expect_events({
        {274, 500, 0, 58, 1},         // enable of line 5 has no bit
        {276, 650, 0x1000000, 1, 0},  // gate of line 5
        {278, 50, 0, 12, 0},          // receiver phase in four steps
        {280, 50, 0, 114, 0},
        {282, 50, 0, 212, 0},
        {284, 1050, 0, 218, 0},
        {286, 1033250, 16, 1, 4},
        {288, 1000, 0, 108, 0},
        {290, 5000, 0, 103, 0},
        {292, 2500000, 0, 131072, 0x4001},
        {294, 1000, 0, 67, 3},
        {296, 2233900, 0, 2, 264},
        {298, 5000000, 0, 1, 0},
        {300, 100000, 0, 103, 0},
        {302, 5000000, 0, 131072, 0x4001},
        {304, 100, 0, 1, 0},
        {306, 5000000, 0, 131072, 0x8001},
        {308, 100, 0, 1, 0},
        {310, 5000000, 0, 131072, 0x10001},
        {312, 100, 0, 1, 0},
        {314, 5000000, 0, 131072, 0x20001},
        {316, 100, 0, 1, 0},
        {318, 10000, 0, 122, 2072},
        {320, 100000, 0, 32, 302},
        {322, 100000, 0, 28, 298},
        {324, 1000000, 0, 16384, 0},
    });
    EXPECT_EQ(214748364u, image.word(44)) << "transmitter line 5";
    EXPECT_EQ(214748364u, image.word(22)) << "receiver 2";
    EXPECT_EQ(640u, image.word(52));
    EXPECT_EQ(0x10000u | 500u, image.word(81));
    // Word 33 holds 126, as in the cpmg epilogue loop of 127 passes.
    EXPECT_EQ(126u, image.word(33));
    EXPECT_EQ(2u, image.word(4009)) << "channel 1's receiver";
    EXPECT_EQ(3u, image.word(4008));
    EXPECT_EQ(0xFFFFFFFFu, image.word(4002)) << "the translated pulse no longer gates line RF1";
}

TEST_F(FidTest, ErrorsLeaveAnOlderProgramUntouched)
{
    // Each case sets one parameter to a value the sequence refuses, together with the exit code
    // and message expected.
    struct Case {
        const char *name;
        std::string value;
        int code;
        const char *message;
    };
    // nosw has an SW of 0.05, and late has a negative overhead.
    install.write_root_file("filters/nosw", "SW 0.05\n");
    install.write_root_file("filters/late", "SW 100000\nOverhead -50\n");
    // The cases cover both ends: P90 0.1 and RD 0 are too short, while P90 1500 and RD 30000 are
    // too long.
    const Case cases[] = {
        {"P90", "0.1", 2, "Event too short"},    {"RD", "0", 2, "Event too short"},
        {"DEAD", "-3", 2, "Event too short"},    {"SI", "0", 4, "No data points"},
        {"Filter", "nosw", 5, "SW not defined"}, {"Filter", "late", 6, "Acquisition time too short"},
        {"P90", "1500", 8, "Pulse too long"},    {"RD", "30000", 24, "Event too long"},
    };
    for (const Case &c : cases) {
        SetUp();
        params[c.name] = c.value;
        // Every failure must leave this file exactly as it was.
        install.write_work_file("fid.bin", "older program");
        const RunResult result = run();
        EXPECT_EQ(c.code, result.exit_code) << c.name << " " << c.value;
        // Output is always "Sequence Error N" and then the message, each on its own line.
        EXPECT_EQ("Sequence Error " + std::to_string(c.code) + "\n" + c.message + "\n", result.out);
        EXPECT_EQ("older program", install.read_work_file("fid.bin")) << c.name << " " << c.value;
    }
}

TEST_F(FidTest, ShimBeyondItsLimitStopsAtStartUp)
{
    // ShimX 10 exceeds ShimXMax 5.
    install.write_root_file("system/system.cfg", "[Gradients]\nShimX=10\nShimXMax=5\n");
    install.write_work_file("fid.bin", "older program");
    const RunResult result = run();
    EXPECT_EQ(15, result.exit_code);
    EXPECT_EQ("Sequence Error 15\nShim value too large\n", result.out);
    EXPECT_EQ("older program", install.read_work_file("fid.bin"));

    const RunResult listing = install.run("fid", {"x.par", "get"});
    EXPECT_EQ(15, listing.exit_code) << "start-up checks come before the listing";
}

TEST_F(FidTest, TooManyParameterLines)
{
    // Adds 90 extra names, X0 to X89, to the eleven defaults.
    for (int i = 0; i < 90; ++i) params["X" + std::to_string(i)] = "0";
    const RunResult refused = run();  // 11 + 90 = 101 lines
    EXPECT_EQ(22, refused.exit_code);
    EXPECT_EQ("Sequence Error 22\nToo many NMR parameters\n", refused.out);
    // Removing one name brings the file to exactly 100 lines, the most accepted.
    params.erase("X0");
    EXPECT_EQ(0, run().exit_code) << "exactly 100 lines";
}

TEST_F(FidTest, ProgramFileThatCannotBeWritten)
{
    // A directory named fid.bin, made non-empty so the program cannot replace it.
    fs::create_directories(install.work() / "fid.bin" / "in the way");
    RunResult result = run();
    EXPECT_EQ(27, result.exit_code);
    EXPECT_EQ("Sequence Error 27\nCannot write program file: fid.bin (Is a directory)\n", result.out);
    // Cleared before the second case.
    fs::remove_all(install.work() / "fid.bin");

    // A write cut short (file size limit) keeps the older program and leaves no partial file.
    install.write_work_file("fid.bin", "older program");
    RunOptions small;
    // 8192 bytes is half of the 16384-byte program, so the write is cut off partway.
    small.file_size_limit_bytes = 8192;
    result = run({}, small);
    EXPECT_EQ(27, result.exit_code);
    EXPECT_EQ("older program", install.read_work_file("fid.bin"));
    // Counting regular files catches any partial or temporary file left behind.
    int files = 0;
    for (const auto &entry : fs::directory_iterator(install.work())) files += entry.is_regular_file();
    EXPECT_EQ(2, files) << "fid.par and fid.bin only";
}

TEST_F(FidTest, SampleInstallationAndExample)
{
    install.use_sample_installation();
    // The example parameter file sits in the examples directory beside the sample root given by
    // TESSORA_SAMPLE_ROOT.
    fs::copy_file(fs::path(TESSORA_SAMPLE_ROOT).parent_path() / "examples" / "fid.par",
                  install.work() / "fid.par");
    const RunResult result = install.run("fid", {"fid.par"});
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    // install.run is called directly here instead of the fixture's run(), so image is read back by
    // hand.
    image = binfile::read_file_words((install.work() / "fid.bin").string());
    ASSERT_EQ(16384u, image.size_bytes());
    EXPECT_EQ(1033250, image.event(280).ticks) << "100kHz filter: 12.5 + 8 x 10 + 1024 x 10 us";
    EXPECT_EQ(499u, image.word(26));
    EXPECT_EQ(0x10000u | 153u, image.word(80)) << "60 percent from the sample gain table";
    EXPECT_EQ(16u, image.word(27));
    EXPECT_EQ(278u, image.word(4002));
}
