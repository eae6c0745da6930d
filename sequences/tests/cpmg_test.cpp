// cpmg end to end: the listing, the event table of an eight-echo train cell by cell, the delays of
// the worked example, the data transfer of long trains, the loop rules for one and no echo, the
// timing relations measured on the compiled file, and the "Event too short" thresholds.
#include "scan_record.h"
#include "sequence_fixture.h"

#include <cmath>

namespace {

// dwell 10 us, AQ = SI x 10 us, LEAD = 10 + 2 x 10 = 30 us.
const char kFilterWorked[] = "CIC 50\nDropPoints 2\nSW 100000\nOverhead 10\n";

class CpmgTest : public SequenceFixture {
protected:
    CpmgTest() : SequenceFixture("cpmg") {}

    void SetUp() override
    {
        SequenceFixture::SetUp();
        install.write_root_file("filters/worked", kFilterWorked);
        params = {{"NS", "8"},          {"DS", "2"},     {"P90", "10"},    {"TAU", "1000"}, {"RG", "50"},
                  {"SF", "20"},         {"DEAD", "20"},  {"RD", "100"},    {"RFA", "600"},  {"SI", "128"},
                  {"Filter", "100kHz"}, {"Echoes", "8"}, {"Trigger", "no"}};
    }
};

}  // namespace

TEST_F(CpmgTest, ListingHasThirteenParametersAndNoUnits)
{
    const RunResult result = listing();
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("EXIT\n", result.out);
    EXPECT_EQ(listing_text({{"NS", "int"},
                            {"DS", "int"},
                            {"P90", "double"},
                            {"TAU", "double"},
                            {"RG", "double"},
                            {"SF", "double"},
                            {"DEAD", "double"},
                            {"RD", "double"},
                            {"RFA", "double"},
                            {"SI", "int"},
                            {"Filter", "string"},
                            {"Echoes", "int"},
                            {"Trigger", "string"}}),
              install.read_work_file("x.par"));
    EXPECT_TRUE(std::filesystem::exists(install.work() / "x.par.units"));
    EXPECT_EQ("", install.read_work_file("x.par.units"));
}

// Eight echoes of 128 points on standard hardware: TAU 1000, P90 10, TXE 5, DEAD 20, AQ 1280,
// LEAD 92.5, so X = 237.5 and Y = 345 microseconds.
TEST_F(CpmgTest, EightEchoEventTable)
{
    const RunResult result = run();
    ASSERT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    EXPECT_EQ(16384u, image.size_bytes());
    expect_events(join(join(prologue(),
                            {
                                {272, 10000000, 0, 1, 0},  // RD 100 ms
                                {274, 500, 0x20, 58, 1},   // enable lead, phase from list 1
                                {276, 1000, 0x21, 1, 0},   // 90-degree pulse
                                {278, 98000, 0, 59, 1},    // TAU - (1.5 P90 + TXE), phase from list 2
                                {280, 500, 0x20, 1, 0},    // enable lead
                                {282, 2000, 0x21, 1, 0},   // refocusing pulse, first event of the loop body
                                {284, 23750, 0, 1, 0},     // X
                                {286, 2000, 0, 14, 0},     // DEAD, receiver phase from list 3
                                {288, 137250, 16, 1, 4},   // LEAD + AQ
                                {290, 34500, 0, 59, 1},    // Y, phase from list 2
                                {292, 500, 0x20, 4, 282},  // enable lead, end of the loop in slot 0
                                {294, 1000, 0, 108, 0},
                                {296, 1000, 0, 109, 0},
                                {298, 1000, 0, 110, 0},
                                {300, 5000, 0, 103, 0},
                                {302, 2500000, 0, 131072, 0x4001},  // A = 1024, D = 1
                                {304, 1000, 0, 67, 3},
                                {306, 1000, 0, 68, 3},
                                {308, 1000, 0, 69, 3},
                                {310, 2231900, 0, 2, 264},  // 50000 - (27651 + 3 x 10)
                                {312, 5000000, 0, 1, 0},
                            }),
                       plain_epilogue(314, 312)));

    const std::map<int, uint32_t> words = {
        {27, 8},  {39, 2},     {30, 7},  {88, 1024},  {19, 128}, {480, 0xD8}, {481, 0}, {482, 0xA5},
        {483, 0}, {484, 0xD8}, {485, 0}, {4002, 278}, {4095, 1}, {101, 0},    {31, 0},  {33, 0},
    };
    for (const auto &[index, value] : words) EXPECT_EQ(value, image.word(index)) << "word " << index;
}

TEST_F(CpmgTest, WorkedExampleDelays)
{
    params["Filter"] = "worked";
    params["SI"] = "50";  // AQ 500 us, LEAD 30 us
    ASSERT_EQ(0, run().exit_code);
    expect_events({
        {278, 98000, 0, 59, 1},  // step 4: 980 us
        {284, 69000, 0, 1, 0},   // X: 690 us
        {288, 53000, 16, 1, 4},  // LEAD + AQ
        {290, 73500, 0, 59, 1},  // Y: 735 us
    });
}

TEST_F(CpmgTest, LongTrainsDivideOrAccumulateTheTransfer)
{
    struct Case {
        int echoes;
        uint32_t points;
        uint32_t divider;
        bool accumulate;
    };
    for (const Case &c : {Case{64, 8192, 4, false}, Case{65, 8320, 8, true}}) {
        params["Echoes"] = std::to_string(c.echoes);
        ASSERT_EQ(0, run().exit_code) << c.echoes;
        EXPECT_EQ(c.points, image.word(88)) << c.echoes;
        EXPECT_EQ(c.divider, image.word(4095)) << c.echoes;
        EXPECT_EQ(static_cast<uint32_t>(c.echoes - 1), image.word(30)) << c.echoes;
        EXPECT_EQ(0x4000u | c.divider, image.event(302).argument) << c.echoes;
        EXPECT_EQ(c.accumulate ? 1u : 0u, image.word(101)) << c.echoes;
        EXPECT_EQ(c.accumulate ? 20u : 4u, image.event(288).argument) << c.echoes;
        if (c.accumulate) {
            expect_events({
                {312, 5000000, 0, 1, 0},
                {314, 100000, 0, 103, 0},
                {316, 2500000, 0, 131072, 0x84001},
                {318, 10000, 0, 122, 2072},
                {320, 100000, 0, 32, 316},
                {322, 100000, 0, 28, 312},
                {324, 1000000, 0, 16384, 0},
                {326, 0, 0, 0, 0},
            });
            EXPECT_EQ(126u, image.word(33)) << "epilogue loop of 127 passes";
        } else {
            expect_events(plain_epilogue(314, 312));
            EXPECT_EQ(0u, image.word(33));
        }
    }
}

TEST_F(CpmgTest, OneEchoRunsTheBodyOnceWithoutALoop)
{
    params["Echoes"] = "1";
    ASSERT_EQ(0, run().exit_code);
    expect_events(
        {{282, 2000, 0x21, 1, 0}, {288, 137250, 16, 1, 4}, {292, 500, 0x20, 1, 0}, {294, 1000, 0, 108, 0}});
    EXPECT_EQ(0u, image.word(30));
    EXPECT_EQ(128u, image.word(88));
    const ScanRecord record = record_scan(image);
    ASSERT_TRUE(record.complete);
    EXPECT_EQ(2u, record.pulses(0x1).size());
    EXPECT_EQ(1u, record.acquisitions.size());
}

TEST_F(CpmgTest, NoEchoDropsTheLoopBody)
{
    for (const char *echoes : {"0", "-3"}) {
        params["Echoes"] = echoes;
        ASSERT_EQ(0, run().exit_code) << echoes;
        // The enable lead that closes the body takes the body's first cell as a plain event.
        expect_events({{280, 500, 0x20, 1, 0},
                       {282, 500, 0, 1, 0},
                       {284, 1000, 0, 108, 0},
                       {286, 1000, 0, 109, 0},
                       {288, 1000, 0, 110, 0},
                       {290, 5000, 0, 103, 0},
                       {292, 2500000, 0, 131072, 0x4001},
                       {300, 2231900, 0, 2, 264}});
        EXPECT_EQ(32u, image.word(88)) << "no acquisition left: A = 32";
        const ScanRecord record = record_scan(image);
        ASSERT_TRUE(record.complete);
        EXPECT_EQ(1u, record.pulses(0x1).size()) << "only the 90-degree pulse";
        EXPECT_TRUE(record.acquisitions.empty());
    }
}

// The timing relations measured on the compiled file: the first refocusing centre TAU after the
// 90-degree centre, every echo point TAU after its refocusing centre and TAU before the next one,
// so refocusing pulses 2 x TAU apart.
TEST_F(CpmgTest, EchoTrainTimingOnTheCompiledFile)
{
    struct Case {
        const char *config;
        const char *p90, *tau, *dead, *filter;
        int si;
        double tolerance_ticks;  // each event is rounded to the nearest tick on its own
    };
    const Case cases[] = {
        {"", "10", "1000", "20", "100kHz", 128, 0},
        {"[sequence]\nRF1=2\nTXE=2.5\n", "8.5", "250", "15", "worked", 8, 0},
        {"[sequence]\nTXE=3.333\n", "7.337", "612.341", "11.111", "100kHz", 32, 3},
        {"[Hardware]\nType=2\n", "10", "1000", "20", "100kHz", 64, 0},  // 40 ticks per microsecond
    };
    for (const Case &c : cases) {
        SetUp();
        install.write_root_file("system/system.cfg", c.config);
        params["P90"] = c.p90;
        params["TAU"] = c.tau;
        params["DEAD"] = c.dead;
        params["Filter"] = c.filter;
        params["SI"] = std::to_string(c.si);
        const RunResult result = run();
        ASSERT_EQ(0, result.exit_code) << c.config << result.out;
        const int rf1 = std::string(c.config).find("RF1=2") != std::string::npos ? 2 : 1;
        const double tau_ticks = std::stod(c.tau) * image.word(4003);
        const double p90_ticks = std::stod(c.p90) * image.word(4003);

        const ScanRecord record = record_scan(image);
        ASSERT_TRUE(record.complete);
        const std::vector<Span> pulses = record.pulses(1u << (rf1 - 1));
        const std::vector<Span> acqs = record.acquisitions;
        ASSERT_EQ(9u, pulses.size()) << c.config;
        ASSERT_EQ(8u, acqs.size()) << c.config;
        EXPECT_NEAR(p90_ticks, static_cast<double>(pulses[0].ticks()), c.tolerance_ticks);
        EXPECT_NEAR(tau_ticks, pulses[1].centre_ticks() - pulses[0].centre_ticks(), c.tolerance_ticks)
            << c.config;
        for (size_t i = 0; i < acqs.size(); ++i) {
            const Span &refocus = pulses[i + 1];
            EXPECT_NEAR(2 * p90_ticks, static_cast<double>(refocus.ticks()), c.tolerance_ticks);
            EXPECT_NEAR(tau_ticks, echo_point_ticks(acqs[i], image) - refocus.centre_ticks(),
                        c.tolerance_ticks)
                << c.config << " echo " << i;
            if (i + 2 < pulses.size()) {
                EXPECT_NEAR(tau_ticks, pulses[i + 2].centre_ticks() - echo_point_ticks(acqs[i], image),
                            c.tolerance_ticks)
                    << c.config << " echo " << i;
                EXPECT_NEAR(2 * tau_ticks, pulses[i + 2].centre_ticks() - refocus.centre_ticks(),
                            c.tolerance_ticks)
                    << c.config << " echo " << i;
            }
        }
    }
}

// TAU just above and just below what steps 4, 7 (X) and 10 (Y) need, each step the binding one
// in turn (worked filter: dwell 10 us, LEAD 30 us).
TEST_F(CpmgTest, TauTooShortIsEventTooShort)
{
    struct Case {
        const char *config;
        const char *p90, *dead;
        int si;
        double tau_needed;  // TAU that gives the binding step exactly 0 us
        int cell;           // the binding step's event
        const char *step;
    };
    const Case cases[] = {
        {"", "10", "20", 50, 310, 284, "X = TAU - (250 + 10 + 20 + 30)"},
        {"[sequence]\nTXE=100\n", "10", "20", 50, 360, 290, "Y = TAU - (250 + 10 + 100)"},
        {"[sequence]\nTXE=40\n", "20", "0.5", 1, 70, 278, "step 4 = TAU - (30 + 40)"},
    };
    params["Filter"] = "worked";
    for (const Case &c : cases) {
        install.write_root_file("system/system.cfg", c.config);
        params["P90"] = c.p90;
        params["DEAD"] = c.dead;
        params["SI"] = std::to_string(c.si);
        params["TAU"] = std::to_string(c.tau_needed + 0.25);
        RunResult result = run();
        EXPECT_EQ(0, result.exit_code) << c.step << ": " << result.out;
        EXPECT_EQ(25, image.event(c.cell).ticks) << c.step;
        params["TAU"] = std::to_string(c.tau_needed + 0.15);
        result = run();
        EXPECT_EQ(2, result.exit_code) << c.step;
        EXPECT_EQ("Sequence Error 2\nEvent too short\n", result.out) << c.step;
        EXPECT_TRUE(image.empty()) << c.step << ": no program file";
    }
}

TEST_F(CpmgTest, SampleParameterFile)
{
    install.use_sample_installation();
    std::filesystem::copy_file(std::filesystem::path(TESSORA_SAMPLE_ROOT).parent_path() / "examples" /
                                   "cpmg.par",
                               install.work() / "cpmg.par");
    const RunResult result = install.run("cpmg", {"cpmg.par"});
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    image = binfile::read_file_words(bin_path().string());
    ASSERT_EQ(16384u, image.size_bytes());
    EXPECT_EQ(199u, image.word(30));
    EXPECT_EQ(6400u, image.word(88));
    EXPECT_EQ(4u, image.word(4095));
}
