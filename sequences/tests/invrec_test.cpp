// invrec end to end: the listing, the event table cell by cell, RF1 on another line, the recovery
// delay measured on the compiled file, and the thresholds of errors 2 and 8.
#include "scan_record.h"
#include "sequence_fixture.h"

#include <cmath>

namespace {

// Each test starts from the twelve parameters that SetUp sets. The loops below call SetUp again
// for every case, so one case's edits never carry into the next.
class InvrecTest : public SequenceFixture {
protected:
    InvrecTest() : SequenceFixture("invrec") {}

    void SetUp() override
    {
        SequenceFixture::SetUp();
        // The assignment replaces the whole table rather than editing it. Re-running SetUp
        // therefore brings back exactly these values.
        params = {{"NS", "4"},    {"DS", "1"},    {"P90", "10"},        {"RG", "50"},
                  {"SF", "20"},   {"DEAD", "20"}, {"RD", "2"},          {"RFA", "600"},
                  {"D1", "1000"}, {"SI", "128"},  {"Filter", "100kHz"}, {"Trigger", "no"}};
    }
};

}  // namespace

TEST_F(InvrecTest, ListingHasTwelveParametersAndNoUnits)
{
    const RunResult result = listing();
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("EXIT\n", result.out);
    EXPECT_EQ(listing_text({{"NS", "int"},
                            {"DS", "int"},
                            {"P90", "double"},
                            {"RG", "double"},
                            {"SF", "double"},
                            {"DEAD", "double"},
                            {"RD", "double"},
                            {"RFA", "double"},
                            {"D1", "double"},
                            {"SI", "int"},
                            {"Filter", "string"},
                            {"Trigger", "string"}}),
              install.read_work_file("x.par"));
    EXPECT_TRUE(std::filesystem::exists(install.work() / "x.par.units"));
    EXPECT_EQ("", install.read_work_file("x.par.units"));
}

TEST_F(InvrecTest, EventTable)
{
    const RunResult result = run();
    ASSERT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    EXPECT_EQ(16384u, image.size_bytes());
    // Cells run in pairs of words from 264, and the delay in cell 298 pads the scan to 50000 us in
    // total. With D1 1000 us and TXE 5 us, cell 278 holds 995 us, which is 99500 ticks at 100
    // ticks per microsecond.
    expect_events(join(join(prologue(),
                            {
                                {272, 200000, 0, 1, 0},   // RD 2 ms
                                {274, 500, 0x20, 59, 1},  // enable lead, phase from list 2
                                {276, 2000, 0x21, 1, 0},  // inversion pulse, 2 x P90
                                {278, 99500, 0, 1, 0},    // D1 - TXE
                                {280, 500, 0x20, 58, 1},  // enable lead, phase from list 1
                                {282, 1000, 0x21, 1, 0},  // 90-degree pulse
                                {284, 2000, 0, 12, 0},    // DEAD, receiver phase from list 1
                                {286, 137250, 16, 1, 4},  // LEAD 92.5 + AQ 1280
                                {288, 1000, 0, 108, 0},   // step list 1
                                {290, 5000, 0, 103, 0},
                                {292, 2500000, 0, 131072, 0x4001},
                                {294, 1000, 0, 67, 3},
                                {296, 1000, 0, 68, 0},
                                {298, 2232900, 0, 2, 264},  // 50000 - (27651 + 2 x 10)
                                {300, 5000000, 0, 1, 0},
                            }),
                       plain_epilogue(302, 300)));

    // Header words are checked one index at a time, so a mismatch names its word.
    const std::map<int, uint32_t> words = {
        {27, 4},  {39, 1},  {88, 128},   {480, 0xD8}, {481, 0},
        {482, 0}, {483, 0}, {4002, 278},  // the cell after the first RF1 pulse: the inversion pulse
    };
    for (const auto &[index, value] : words) EXPECT_EQ(value, image.word(index)) << "word " << index;
}

TEST_F(InvrecTest, Rf1OnLineTwo)
{
    install.write_root_file("system/system.cfg", "[sequence]\nRF1=2\nRF2=1\n");
    ASSERT_EQ(0, run().exit_code);
    expect_events(
        {{274, 500, 0x40, 59, 2}, {276, 2000, 0x42, 1, 0}, {280, 500, 0x40, 58, 2}, {282, 1000, 0x42, 1, 0}});
}

// Measured on the compiled file: an inversion pulse of 2 x P90, D1 from its end to the start of
// the 90-degree pulse, DEAD from there to the acquisition, RD before the inversion's lead.
TEST_F(InvrecTest, RecoveryTimingOnTheCompiledFile)
{
    struct Case {
        const char *config;
        const char *p90, *d1, *dead, *rd;
        // The tolerance is zero except for the case with fractional inputs. There each event is
        // rounded to a tick on its own, so sums can drift by up to 2 ticks.
        double tolerance_ticks;
    };
    const Case cases[] = {
        {"", "10", "1000", "20", "2", 0},
        {"[sequence]\nTXE=2.5\n", "8.5", "250000", "15", "5000", 0},
        {"[sequence]\nTXE=3.333\n", "7.337", "1234.567", "11.111", "1.2345", 2},
        {"[Hardware]\nType=2\n", "10", "1000", "20", "2", 0},
    };
    for (const Case &c : cases) {
        SetUp();
        install.write_root_file("system/system.cfg", c.config);
        params["P90"] = c.p90;
        params["D1"] = c.d1;
        params["DEAD"] = c.dead;
        params["RD"] = c.rd;
        const RunResult result = run();
        ASSERT_EQ(0, result.exit_code) << c.config << result.out;
        // Word 4003 is used as ticks per microsecond. This lets the Hardware Type=2 case check the
        // same durations on its own clock.
        const double clock = image.word(4003);

        const ScanRecord record = record_scan(image);
        ASSERT_TRUE(record.complete);
        const std::vector<Span> pulses = record.pulses(0x1);
        const std::vector<Span> acqs = record.acquisitions;
        ASSERT_EQ(2u, pulses.size()) << c.config;
        ASSERT_EQ(1u, acqs.size()) << c.config;
        // The event just before the pulse cell is its enable lead. For first_cell 276, (276 - 264)
        // / 2 - 1 = 5, which is the event in cell 274. Its length is subtracted from the pulse
        // start to find where the lead begins.
        const double txe_ticks = record.events[(pulses[0].first_cell - 264) / 2 - 1].event.ticks;
        // The lead must begin 2601 us plus RD after the start. RD is in milliseconds, hence the
        // factor of 1000.
        EXPECT_NEAR(2601 * clock + std::stod(c.rd) * 1000 * clock,
                    static_cast<double>(pulses[0].start_ticks) - txe_ticks, c.tolerance_ticks)
            << c.config;
        EXPECT_NEAR(2 * std::stod(c.p90) * clock, static_cast<double>(pulses[0].ticks()), c.tolerance_ticks);
        // D1 is measured from the end of the inversion pulse to the start of the 90-degree pulse,
        // not from centre to centre.
        EXPECT_NEAR(std::stod(c.d1) * clock, static_cast<double>(pulses[1].start_ticks - pulses[0].end_ticks),
                    c.tolerance_ticks)
            << c.config;
        EXPECT_NEAR(std::stod(c.p90) * clock, static_cast<double>(pulses[1].ticks()), c.tolerance_ticks);
        EXPECT_NEAR(std::stod(c.dead) * clock, static_cast<double>(acqs[0].start_ticks - pulses[1].end_ticks),
                    c.tolerance_ticks);
    }
}

TEST_F(InvrecTest, RecoveryAndPulseLimits)
{
    struct Case {
        const char *name, *value;
        int code;  // 0: accepted
        const char *message;
    };
    // Cell 278 holds D1 - TXE, with TXE at 5 us by default. A remainder of 0.25 us is accepted as
    // 25 ticks, while 0.15 us falls under the 0.2 us floor and gives error 2.
    const Case cases[] = {
        {"D1", "6", 0, ""},  // TXE + 1: step 4 of 1 us
        {"D1", "5.25", 0, ""},
        {"D1", "5.15", 2, "Event too short"},  // under TXE + 0.2
        {"D1", "5", 2, "Event too short"},     // a step 4 of 0 us
        {"D1", "-100", 2, "Event too short"},
        {"P90", "500", 0, ""},  // a 1000-us inversion pulse is maxpulse exactly
        {"P90", "500.01", 8, "Pulse too long"},
    };
    for (const Case &c : cases) {
        // SetUp rebuilds the parameters but leaves system.cfg as it is, so every case runs at the
        // default TXE.
        SetUp();
        params[c.name] = c.value;
        const RunResult result = run();
        EXPECT_EQ(c.code, result.exit_code) << c.name << " " << c.value << ": " << result.out;
        if (c.code == 0) {
            EXPECT_FALSE(image.empty());
            if (std::string(c.name) == "D1") {
                // The expected tick count is computed as (D1 - 5) x 100, rounded. For D1 6 this
                // gives 100 ticks, and for D1 5.25 it gives 25.
                EXPECT_EQ(std::lround((std::stod(c.value) - 5) * 100), image.event(278).ticks) << "step 4";
            }
        } else {
            EXPECT_EQ("Sequence Error " + std::to_string(c.code) + "\n" + c.message + "\n", result.out);
            // A refused run must leave no program file to read, so the image comes back empty.
            EXPECT_TRUE(image.empty()) << c.name << " " << c.value;
        }
    }
}

TEST_F(InvrecTest, SampleParameterFile)
{
    install.use_sample_installation();
    // The example file is copied under the program's name because run is given that name as its
    // parameter file.
    std::filesystem::copy_file(std::filesystem::path(TESSORA_SAMPLE_ROOT).parent_path() / "examples" /
                                   "invrec.par",
                               install.work() / "invrec.par");
    const RunResult result = install.run("invrec", {"invrec.par"});
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    image = binfile::read_file_words(bin_path().string());
    ASSERT_EQ(16384u, image.size_bytes());
    // 50 ms less 5 us is 49995 us, which at 100 ticks per microsecond is 4999500 ticks.
    EXPECT_EQ(4999500, image.event(278).ticks) << "D1 50 ms less TXE 5 us";
}
