// ircpmg end to end: the listing, the event table of an eight-echo train cell by cell with its
// header words, the inversion and the train timed on the compiled file, the phases of eight scans,
// the two timing checks at their thresholds, and the sample parameter file.
#include "scan_record.h"
#include "sequence_fixture.h"

#include <cmath>

namespace {

// dwell 10 us, AQ = SI x 10 us, LEAD = 10 + 2 x 10 = 30 us.
const char kFilterWorked[] = "CIC 50\nDropPoints 2\nSW 100000\nOverhead 10\n";

class IrcpmgTest : public SequenceFixture {
protected:
    IrcpmgTest() : SequenceFixture("ircpmg") {}

    void SetUp() override
    {
        SequenceFixture::SetUp();
        install.write_root_file("filters/worked", kFilterWorked);
        params = {{"NS", "8"},   {"DS", "2"},          {"P90", "10"},   {"TAU", "1000"},  {"RG", "50"},
                  {"SF", "20"},  {"DEAD", "20"},       {"RD", "100"},   {"RFA", "600"},   {"D1", "1000"},
                  {"SI", "128"}, {"Filter", "100kHz"}, {"Echoes", "8"}, {"Trigger", "no"}};
    }
};

}  // namespace

TEST_F(IrcpmgTest, ListingIsCpmgsWithD1AfterRfa)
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
                            {"D1", "double"},
                            {"SI", "int"},
                            {"Filter", "string"},
                            {"Echoes", "int"},
                            {"Trigger", "string"}}),
              install.read_work_file("x.par"));
    EXPECT_EQ("", install.read_work_file("x.par.units"));
}

// TAU 1000, P90 10, TXE 5, DEAD 20, AQ 1280, LEAD 92.5, D1 1000: the recovery delay lasts
// D1 - TXE = 995 us, X = 237.5 and Y = 345 microseconds as in cpmg.
TEST_F(IrcpmgTest, EightEchoEventTable)
{
    const RunResult result = run();
    ASSERT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    EXPECT_EQ(16384u, image.size_bytes());
    expect_events(join(join(prologue(),
                            {
                                {272, 10000000, 0, 1, 0},  // RD 100 ms
                                {274, 500, 0x20, 61, 1},   // enable lead, phase from list 4
                                {276, 2000, 0x21, 1, 0},   // inversion pulse, 2 x P90
                                {278, 99500, 0, 1, 0},     // D1 - TXE
                                {280, 500, 0x20, 58, 1},   // enable lead, phase from list 1
                                {282, 1000, 0x21, 1, 0},   // 90-degree pulse
                                {284, 98000, 0, 59, 1},    // TAU - (1.5 P90 + TXE), phase from list 2
                                {286, 500, 0x20, 1, 0},    // enable lead
                                {288, 2000, 0x21, 1, 0},   // refocusing pulse, first event of the loop body
                                {290, 23750, 0, 1, 0},     // X
                                {292, 2000, 0, 14, 0},     // DEAD, receiver phase from list 3
                                {294, 137250, 16, 1, 4},   // LEAD + AQ
                                {296, 34500, 0, 59, 1},    // Y, phase from list 2
                                {298, 500, 0x20, 4, 288},  // enable lead, end of the loop in slot 0
                                {300, 1000, 0, 108, 0},    // step lists 1 to 4
                                {302, 1000, 0, 109, 0},
                                {304, 1000, 0, 110, 0},
                                {306, 1000, 0, 111, 0},
                                {308, 5000, 0, 103, 0},
                                {310, 2500000, 0, 131072, 0x4001},  // A = 1024, D = 1
                                {312, 1000, 0, 67, 3},              // list lengths less one
                                {314, 1000, 0, 68, 3},
                                {316, 1000, 0, 69, 3},
                                {318, 1000, 0, 70, 7},
                                {320, 2230900, 0, 2, 264},  // 50000 - (27651 + 4 x 10)
                                {322, 5000000, 0, 1, 0},
                            }),
                       plain_epilogue(324, 322)));

    const std::map<int, uint32_t> words = {
        {27, 8},     {39, 2},     {30, 7},     {88, 1024},
        {480, 0xD8}, {482, 0xA5}, {484, 0xD8}, {486, 0xAA00},  // "00002222", two bits a step from the low end
        {487, 0},    {4002, 278},  // the cell after the first RF1 pulse: the inversion pulse
    };
    for (const auto &[index, value] : words) EXPECT_EQ(value, image.word(index)) << "word " << index;
}

// Measured on the compiled file: the inversion of 2 x P90, D1 from its end to the start of the
// 90-degree pulse, then cpmg's train: the first refocusing centre TAU after the 90-degree centre,
// every echo point TAU after its refocusing centre and TAU before the next one.
TEST_F(IrcpmgTest, InversionAndTrainTimingOnTheCompiledFile)
{
    struct Case {
        const char *config;
        const char *p90, *tau, *d1, *dead, *filter;
        int si;
        double tolerance_ticks;  // each event is rounded to the nearest tick on its own
    };
    const Case cases[] = {
        {"", "10", "1000", "1000", "20", "100kHz", 128, 0},
        {"[sequence]\nRF1=2\nTXE=2.5\n", "8.5", "250", "250000", "15", "worked", 8, 0},
        {"[sequence]\nTXE=3.333\n", "7.337", "612.341", "1234.567", "11.111", "100kHz", 32, 3},
        {"[Hardware]\nType=2\n", "10", "1000", "5000", "20", "100kHz", 64, 0},  // 40 ticks per microsecond
    };
    for (const Case &c : cases) {
        SetUp();
        install.write_root_file("system/system.cfg", c.config);
        params["P90"] = c.p90;
        params["TAU"] = c.tau;
        params["D1"] = c.d1;
        params["DEAD"] = c.dead;
        params["Filter"] = c.filter;
        params["SI"] = std::to_string(c.si);
        const RunResult result = run();
        ASSERT_EQ(0, result.exit_code) << c.config << result.out;
        const int rf1 = std::string(c.config).find("RF1=2") != std::string::npos ? 2 : 1;
        const double clock = image.word(4003);
        const double tau_ticks = std::stod(c.tau) * clock;
        const double p90_ticks = std::stod(c.p90) * clock;

        const ScanRecord record = record_scan(image);
        ASSERT_TRUE(record.complete);
        const std::vector<Span> pulses = record.pulses(1u << (rf1 - 1));
        const std::vector<Span> acqs = record.acquisitions;
        ASSERT_EQ(10u, pulses.size()) << c.config;
        ASSERT_EQ(8u, acqs.size()) << c.config;
        EXPECT_NEAR(2 * p90_ticks, static_cast<double>(pulses[0].ticks()), c.tolerance_ticks) << "inversion";
        EXPECT_NEAR(std::stod(c.d1) * clock, static_cast<double>(pulses[1].start_ticks - pulses[0].end_ticks),
                    c.tolerance_ticks)
            << c.config << " D1";
        EXPECT_NEAR(p90_ticks, static_cast<double>(pulses[1].ticks()), c.tolerance_ticks);
        EXPECT_NEAR(tau_ticks, pulses[2].centre_ticks() - pulses[1].centre_ticks(), c.tolerance_ticks)
            << c.config;
        for (size_t i = 0; i < acqs.size(); ++i) {
            const Span &refocus = pulses[i + 2];
            EXPECT_NEAR(2 * p90_ticks, static_cast<double>(refocus.ticks()), c.tolerance_ticks);
            EXPECT_NEAR(tau_ticks, echo_point_ticks(acqs[i], image) - refocus.centre_ticks(),
                        c.tolerance_ticks)
                << c.config << " echo " << i;
            if (i + 3 < pulses.size()) {
                EXPECT_NEAR(tau_ticks, pulses[i + 3].centre_ticks() - echo_point_ticks(acqs[i], image),
                            c.tolerance_ticks)
                    << c.config << " echo " << i;
            }
        }
    }
}

// Over the eight scans of the cycle, the inversion turns by 180 degrees in the second four while
// the 90-degree pulse, the refocusing pulses and the receiver repeat the first four: what the
// inversion leaves transverse changes sign, its longitudinal magnetisation and the receiver
// offset (cancelled within each four) do not.
TEST_F(IrcpmgTest, PhaseListsOfTheEightScanCycle)
{
    ASSERT_EQ(0, run().exit_code);
    const std::vector<uint32_t> lists = {image.word(480), image.word(482), image.word(484), image.word(486)};
    const std::vector<uint32_t> lengths = {image.event(312).argument + 1, image.event(314).argument + 1,
                                           image.event(316).argument + 1, image.event(318).argument + 1};
    const char *expected[] = {"02130213", "11221122", "02130213", "00002222"};
    for (size_t list = 0; list < 4; ++list) {
        std::string steps;
        for (int scan = 0; scan < 8; ++scan) {
            const int step = scan % static_cast<int>(lengths[list]);
            steps += static_cast<char>('0' + ((lists[list] >> (2 * step)) & 3));
        }
        EXPECT_EQ(expected[list], steps) << "list " << list + 1;
    }
    // The pulses take them as the record shows: the inversion from list 4, the 90-degree pulse
    // from list 1, every refocusing pulse from list 2.
    const ScanRecord record = record_scan(image);
    ASSERT_TRUE(record.complete);
    ASSERT_EQ(10u, record.tx_phase_opcodes.size());
    EXPECT_EQ(61u, record.tx_phase_opcodes[0]);
    EXPECT_EQ(58u, record.tx_phase_opcodes[1]);
}

// The delays the library would refuse as "Event too short" are refused first, naming the
// parameter: D1 under TXE + 0.2 us is 901, a TAU too short for the delay to the first refocusing
// pulse, X or Y is 902; each of them binding in turn, just above and just below (worked filter:
// dwell 10 us, LEAD 30 us).
TEST_F(IrcpmgTest, TimingChecksAtTheirThresholds)
{
    struct Case {
        const char *config;
        const char *p90, *dead;
        int si;
        const char *name;
        double zero;  // the value that leaves the binding delay 0 us
        int cell;     // the binding delay's event
        int code;
        const char *message;
    };
    const Case cases[] = {
        {"", "10", "20", 50, "D1", 5, 278, 901, "D1 too short"},
        {"[sequence]\nTXE=40\n", "10", "20", 50, "D1", 40, 278, 901, "D1 too short"},
        {"", "10", "20", 50, "TAU", 310, 290, 902, "TAU too short"},                       // X = TAU - 310
        {"[sequence]\nTXE=100\n", "10", "20", 50, "TAU", 360, 296, 902, "TAU too short"},  // Y = TAU - 360
        {"[sequence]\nTXE=40\n", "20", "0.5", 1, "TAU", 70, 284, 902, "TAU too short"},    // TAU - (30 + 40)
    };
    for (const Case &c : cases) {
        SetUp();
        params["Filter"] = "worked";
        install.write_root_file("system/system.cfg", c.config);
        params["P90"] = c.p90;
        params["DEAD"] = c.dead;
        params["SI"] = std::to_string(c.si);
        params[c.name] = std::to_string(c.zero + 0.25);
        RunResult result = run();
        EXPECT_EQ(0, result.exit_code) << c.name << " " << c.zero << ": " << result.out;
        EXPECT_EQ(25, image.event(c.cell).ticks) << c.name << " " << c.zero;
        params[c.name] = std::to_string(c.zero + 0.15);
        result = run();
        EXPECT_EQ(c.code & 0xFF, result.exit_code) << c.name << " " << c.zero;
        EXPECT_EQ("Sequence Error " + std::to_string(c.code) + "\n" + c.message + "\n", result.out);
        EXPECT_TRUE(image.empty()) << c.name << " " << c.zero << ": no program file";
    }
}

TEST_F(IrcpmgTest, SampleParameterFile)
{
    install.use_sample_installation();
    std::filesystem::copy_file(std::filesystem::path(TESSORA_SAMPLE_ROOT).parent_path() / "examples" /
                                   "ircpmg.par",
                               install.work() / "ircpmg.par");
    const RunResult result = install.run("ircpmg", {"ircpmg.par"});
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    image = binfile::read_file_words(bin_path().string());
    ASSERT_EQ(16384u, image.size_bytes());
    EXPECT_EQ(4999500, image.event(278).ticks) << "D1 50 ms less TXE 5 us";
    EXPECT_EQ(199u, image.word(30));
    EXPECT_EQ(6400u, image.word(88));
}
