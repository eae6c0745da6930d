// spinecho end to end: the listing, the event table of the worked example cell by cell, its phase
// lists, the timing relations measured on the compiled file, and the "Event too short"
// thresholds of the two echo-time halves.
#include "scan_record.h"
#include "sequence_fixture.h"

namespace {

// dwell 10 us, AQ = SI x 10 us, LEAD = 10 + 2 x 10 = 30 us.
const char kFilterWorked[] = "CIC 50\nDropPoints 2\nSW 100000\nOverhead 10\n";

class SpinechoTest : public SequenceFixture {
protected:
    SpinechoTest() : SequenceFixture("spinecho") {}

    void SetUp() override
    {
        SequenceFixture::SetUp();
        install.write_root_file("filters/worked", kFilterWorked);
        // The worked example: TAU 1000, P90 10, TXE 5 (default), DEAD 20, AQ = 100 x 10 = 1000.
        params = {{"NS", "4"},    {"DS", "1"},   {"TAU", "1000"},      {"P90", "10"},
                  {"RG", "50"},   {"SF", "20"},  {"DEAD", "20"},       {"RD", "100"},
                  {"RFA", "600"}, {"SI", "100"}, {"Filter", "worked"}, {"Trigger", "no"}};
    }
};

}  // namespace

TEST_F(SpinechoTest, ListingHasTwelveParametersAndNoUnits)
{
    const RunResult result = listing();
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("EXIT\n", result.out);
    EXPECT_EQ(listing_text({{"NS", "int"},
                            {"DS", "int"},
                            {"TAU", "double"},
                            {"P90", "double"},
                            {"RG", "double"},
                            {"SF", "double"},
                            {"DEAD", "double"},
                            {"RD", "double"},
                            {"RFA", "double"},
                            {"SI", "int"},
                            {"Filter", "string"},
                            {"Trigger", "string"}}),
              install.read_work_file("x.par"));
    EXPECT_TRUE(std::filesystem::exists(install.work() / "x.par.units"));
    EXPECT_EQ("", install.read_work_file("x.par.units"));
}

// Step 4 lasts TAU - (1.5 P90 + TXE) = 980 us and step 7 TAU - (AQ / 2 + P90 + DEAD) = 470 us.
TEST_F(SpinechoTest, WorkedExampleEventTable)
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
                                {278, 98000, 0, 1, 0},     // first half of the echo time
                                {280, 500, 0x20, 59, 1},   // enable lead, phase from list 2
                                {282, 2000, 0x21, 1, 0},   // refocusing pulse
                                {284, 47000, 0, 1, 0},     // second half, up to the dead time
                                {286, 2000, 0, 14, 0},     // DEAD, receiver phase from list 3
                                {288, 103000, 16, 1, 4},   // LEAD 30 + AQ 1000
                                {290, 1000, 0, 108, 0},
                                {292, 1000, 0, 109, 0},
                                {294, 1000, 0, 110, 0},
                                {296, 5000, 0, 103, 0},
                                {298, 2500000, 0, 131072, 0x4001},
                                {300, 1000, 0, 67, 3},
                                {302, 1000, 0, 68, 0},
                                {304, 1000, 0, 69, 3},
                                {306, 2231900, 0, 2, 264},  // 50000 - (27651 + 3 x 10)
                                {308, 5000000, 0, 1, 0},
                            }),
                       plain_epilogue(310, 308)));

    const std::map<int, uint32_t> words = {
        {27, 4}, {39, 1}, {88, 100}, {480, 0xD2}, {481, 0}, {482, 0}, {484, 0xD8}, {4002, 278}, {30, 0},
    };
    for (const auto &[index, value] : words) EXPECT_EQ(value, image.word(index)) << "word " << index;
}

// Pulse centres TAU apart; the data window's centre (LEAD + AQ / 2 into the acquisition event)
// TAU + LEAD after the refocusing centre: the echo delay leaves the lead time in.
TEST_F(SpinechoTest, EchoTimingOnTheCompiledFile)
{
    struct Case {
        const char *config;
        const char *tau, *p90, *dead, *filter;
        int si;
        double tolerance_ticks;
    };
    const Case cases[] = {
        {"", "1000", "10", "20", "worked", 100, 0},
        {"[sequence]\nRF1=3\nTXE=2.5\n", "3000", "8.5", "15", "100kHz", 256, 0},
        {"[sequence]\nTXE=3.333\n", "2345.678", "7.337", "11.111", "100kHz", 128, 3},
    };
    for (const Case &c : cases) {
        SetUp();
        install.write_root_file("system/system.cfg", c.config);
        params["TAU"] = c.tau;
        params["P90"] = c.p90;
        params["DEAD"] = c.dead;
        params["Filter"] = c.filter;
        params["SI"] = std::to_string(c.si);
        const RunResult result = run();
        ASSERT_EQ(0, result.exit_code) << c.config << result.out;
        const int rf1 = std::string(c.config).find("RF1=3") != std::string::npos ? 3 : 1;
        const double tau_ticks = std::stod(c.tau) * 100;

        const ScanRecord record = record_scan(image);
        ASSERT_TRUE(record.complete);
        const std::vector<Span> pulses = record.pulses(1u << (rf1 - 1));
        const std::vector<Span> acqs = record.acquisitions;
        ASSERT_EQ(2u, pulses.size()) << c.config;
        ASSERT_EQ(1u, acqs.size()) << c.config;
        const double lead_ticks =
            static_cast<double>(acqs[0].ticks()) - image.word(19) * image.dwell_us() * 100;
        EXPECT_NEAR(2 * std::stod(c.p90) * 100, static_cast<double>(pulses[1].ticks()), c.tolerance_ticks);
        EXPECT_NEAR(tau_ticks, pulses[1].centre_ticks() - pulses[0].centre_ticks(), c.tolerance_ticks)
            << c.config;
        EXPECT_NEAR(tau_ticks + lead_ticks, echo_point_ticks(acqs[0], image) - pulses[1].centre_ticks(),
                    c.tolerance_ticks)
            << c.config;
    }
}

TEST_F(SpinechoTest, PhaseListsStepOncePerScan)
{
    ASSERT_EQ(0, run().exit_code);
    // Lists 1 "2013", 2 "0", 3 "0213": the 90-degree pulse, the refocusing pulse, the receiver.
    EXPECT_EQ(0xD2u, image.word(480));  // 2, 0, 1, 3
    EXPECT_EQ(0u, image.word(482));
    EXPECT_EQ(0xD8u, image.word(484));  // 0, 2, 1, 3
    // Each scan ends with three 10-us events that step lists 1, 2 and 3, after the acquisition.
    const ScanRecord record = record_scan(image);
    ASSERT_TRUE(record.complete);
    std::vector<uint32_t> after_acquisition;
    bool seen = false;
    for (const RecordedEvent &e : record.events) {
        if (seen && e.event.ticks == 1000) after_acquisition.push_back(e.event.opcode);
        if (e.event.control & 0x10) seen = true;
        if (e.event.opcode == 103 && seen) break;
    }
    EXPECT_EQ((std::vector<uint32_t>{108, 109, 110}), after_acquisition);
}

// The echo-time halves: step 4 = TAU - (1.5 P90 + TXE), step 7 = TAU - (AQ / 2 + P90 + DEAD);
// each is accepted at 0.25 us and refused below 0.2 us.
TEST_F(SpinechoTest, TauTooShortIsEventTooShort)
{
    struct Case {
        const char *dead;
        int si;
        double tau_needed;  // TAU that makes the binding step 0 us
        int cell;
        const char *step;
    };
    const Case cases[] = {
        {"20", 100, 530, 284, "step 7 = TAU - (500 + 10 + 20)"},
        {"0.5", 1, 20, 278, "step 4 = TAU - (15 + 5)"},
    };
    for (const Case &c : cases) {
        params["DEAD"] = c.dead;
        params["SI"] = std::to_string(c.si);
        params["TAU"] = std::to_string(c.tau_needed + 0.25);
        RunResult result = run();
        EXPECT_EQ(0, result.exit_code) << c.step << ": " << result.out;
        EXPECT_EQ(25, image.event(c.cell).ticks) << c.step;
        for (double below : {0.15, -50.0}) {
            params["TAU"] = std::to_string(c.tau_needed + below);
            result = run();
            EXPECT_EQ(2, result.exit_code) << c.step << " " << below;
            EXPECT_EQ("Sequence Error 2\nEvent too short\n", result.out) << c.step;
            EXPECT_TRUE(image.empty()) << c.step << ": no program file";
        }
    }
}

TEST_F(SpinechoTest, SampleParameterFile)
{
    install.use_sample_installation();
    std::filesystem::copy_file(std::filesystem::path(TESSORA_SAMPLE_ROOT).parent_path() / "examples" /
                                   "spinecho.par",
                               install.work() / "spinecho.par");
    const RunResult result = install.run("spinecho", {"spinecho.par"});
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    image = binfile::read_file_words(bin_path().string());
    ASSERT_EQ(16384u, image.size_bytes());
    EXPECT_EQ(256u, image.word(88));
    EXPECT_EQ(278u, image.word(4002));
}
