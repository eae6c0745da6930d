// pgse end to end: the listing, the compiled program cell by cell, the timing of the spin echo
// with its two gradient pairs on the compiled file, the timing check and the shape errors.
#include "gradient_program_test.h"

namespace {

class PgseTest : public GradientProgramTest {
protected:
    PgseTest()
        : GradientProgramTest("pgse", {{"NS", "4"},       {"DS", "0"},         {"P90", "10"},
                                       {"P180", "20"},    {"RG", "50"},        {"SF", "20"},
                                       {"DEAD", "20"},    {"RD", "100"},       {"RFA", "500"},
                                       {"SI", "100"},     {"D1", "100"},       {"D3", "1000"},
                                       {"D4", "5000"},    {"D5", "0"},         {"GRT", "200"},
                                       {"G1", "1000"},    {"G2", "-1000"},     {"Filter", "test"},
                                       {"Trigger", "no"}, {"GSH1", "ramp_up"}, {"GSH2", "ramp_down"}})
    {
    }
};

constexpr uint32_t kMinus1000 = static_cast<uint32_t>(-1000);

}  // namespace

TEST_F(PgseTest, Listing)
{
    expect_listing({{"NS", "int"},     {"DS", "int"},        {"P90", "double"},     {"P180", "double"},
                    {"RG", "double"},  {"SF", "double"},     {"DEAD", "double"},    {"RD", "double"},
                    {"RFA", "double"}, {"SI", "int"},        {"D1", "double"},      {"D3", "double"},
                    {"D4", "double"},  {"D5", "double"},     {"GRT", "double"},     {"G1", "double"},
                    {"G2", "double"},  {"Filter", "string"}, {"Trigger", "string"}, {"GSH1", "string"},
                    {"GSH2", "string"}});
}

TEST_F(PgseTest, EventTable)
{
    ASSERT_EQ(0, run().exit_code);
    // TXE 5, LEAD 30, AQ 1000: A = 5000 - (5 + 10 + 1000 + 100 + 400) = 3485, B = 5000 - 2030 + 30.
    // Each ramp of 32 rows over 200 us: 0.5 + 5.5 + 4.24 us of set-up and 32 rows of 593 ticks.
    expect_events({
        {264, 100, 0, 1, 0},       // trigger point
        {272, 10000000, 0, 1, 0},  // RD 100 ms
        {274, 500, 0x20, 58, 1},   // enable lead, phase list 1
        {276, 1000, 0x21, 1, 0},   // 90° pulse
        {278, 10000, 0, 1, 0},     // D1
        {280, 50, 0, 141, 1000},       {282, 550, 0, 139, 0},         {284, 424, 0, 140, 32},
        {286, 593, 0x20000, 1, 0},     {288, 100000, 0, 1, 0},  // plateau D3
        {290, 50, 0, 141, 1000},       {292, 550, 0, 139, 96},        {294, 424, 0, 140, 32},
        {296, 593, 0x20000, 1, 0},     {298, 348000, 0, 1, 0},  // A - TXE
        {300, 500, 0x20, 59, 1},                                // enable lead, phase list 2
        {302, 2000, 0x21, 1, 0},                                // 180° pulse
        {304, 10000, 0, 1, 0},         {306, 50, 0, 141, kMinus1000}, {308, 550, 0, 139, 192},
        {310, 424, 0, 140, 32},        {312, 593, 0x20000, 1, 0},     {314, 100000, 0, 1, 0},
        {316, 50, 0, 141, kMinus1000}, {318, 550, 0, 139, 288},       {320, 424, 0, 140, 32},
        {322, 593, 0x20000, 1, 0},     {324, 300000, 0, 1, 0},  // B
        {326, 2000, 0, 14, 0},                                  // dead time, receiver phase list 3
        {328, 103000, 16, 1, 4},                                // acquisition: LEAD + AQ
        {330, 1000, 0, 108, 0},        {332, 1000, 0, 109, 0},        {334, 1000, 0, 110, 0},
        {340, 1000, 0, 67, 3},         {342, 1000, 0, 68, 3},         {344, 1000, 0, 69, 3},
        {346, 2231900, 0, 2, 264},  // 50000 - 27651 - 30 us
    });
    EXPECT_EQ(384u, image.word(4000)) << "four ramps of 32 rows of 3 words";
    EXPECT_EQ(16384u + 8192u, image.size_bytes());
    EXPECT_EQ(0xD8u, image.word(480)) << "list 1 0213";
    EXPECT_EQ(0xA5u, image.word(482)) << "list 2 1122";
    EXPECT_EQ(278u, image.word(4002));
}

TEST_F(PgseTest, TimingOfTheEchoOnTheCompiledFile)
{
    const ScanRecord scan = run_and_record();
    ASSERT_EQ(2u, scan.rf_pulses.size());
    ASSERT_EQ(4u, scan.gradients.size());
    ASSERT_EQ(1u, scan.acquisitions.size());
    const Span &p90 = scan.rf_pulses[0], &p180 = scan.rf_pulses[1];
    EXPECT_EQ(1000, p90.ticks());
    EXPECT_EQ(2000, p180.ticks());
    EXPECT_DOUBLE_EQ(5000, us(p180.centre_ticks() - p90.centre_ticks())) << "D4 between the pulse centres";
    for (const Span &g : scan.gradients) EXPECT_EQ(20000, g.ticks()) << "each ramp lasts GRT";
    EXPECT_EQ(10000, scan.gradients[0].start_ticks - p90.end_ticks) << "D1";
    EXPECT_EQ(100000, scan.gradients[1].start_ticks - scan.gradients[0].end_ticks) << "D3";
    EXPECT_EQ(10000, scan.gradients[2].start_ticks - p180.end_ticks) << "D1";
    EXPECT_EQ(100000, scan.gradients[3].start_ticks - scan.gradients[2].end_ticks) << "D3";
    EXPECT_EQ((std::vector<int32_t>{1000, 1000, -1000, -1000}), scan.gradient_amplitudes);
    // The middle of the data window (the last AQ of the acquisition) lies D4 + D5 + 2 x LEAD after
    // the centre of the 180° pulse: the delay B adds the acquisition lead.
    const double window_centre =
        static_cast<double>(scan.acquisitions[0].end_ticks) - 0.5 * 1000 * kTicksPerUs;
    EXPECT_DOUBLE_EQ(5000 + 0 + 60, us(window_centre - p180.centre_ticks()));

    set("D5", "250");
    const ScanRecord shifted = run_and_record();
    EXPECT_DOUBLE_EQ(250, us(shifted.acquisitions[0].start_ticks - scan.acquisitions[0].start_ticks))
        << "D5 shifts the acquisition";
}

TEST_F(PgseTest, WorkedExampleAndAmplitudes)
{
    set("G1", "12.7");
    set("G2", "-3.9");
    ASSERT_EQ(0, run().exit_code);
    EXPECT_EQ(348000, image.event(298).ticks) << "A = 3485 us, step 8 lasts A - TXE";
    EXPECT_EQ(12u, image.event(280).argument);
    EXPECT_EQ(12u, image.event(290).argument);
    EXPECT_EQ(static_cast<uint32_t>(-3), image.event(306).argument);
    EXPECT_EQ(static_cast<uint32_t>(-3), image.event(316).argument);
}

TEST_F(PgseTest, TimingCheck)
{
    // A = TXE passes the check; step 8 then lasts 0 us.
    set("D4", "1520");
    set("D5", "1000");
    expect_error(2, "Event too short");
    set("D4", "1519.99");
    expect_error(901, "D4 too short");

    // B = 0.2 us passes; B = 0.19 us does not.
    set("D5", "0");
    set("D4", "2000.2");
    ASSERT_EQ(0, run().exit_code);
    EXPECT_EQ(20, image.event(324).ticks);
    set("D4", "2000.19");
    expect_error(901, "D4 too short");
}

TEST_F(PgseTest, ShapeErrors)
{
    install.write_root_file("outside.txt", "1\n");
    install.write_root_file("shapes/bad.txt", "0\n0.5\nhalf\n1\n");
    set("GSH1", "missing");
    expect_error(10, "Shape not found");
    set("GSH1", "../outside");
    expect_error(10, "Shape not found");
    set("GSH1", "ramp_up");
    set("GSH2", "bad");
    expect_error(28, "Shape file line not a number");
    set("GSH2", "RAMP_DOWN");
    set("GRT", "100");
    expect_error(12, "Shape time too short");
}

TEST_F(PgseTest, SampleParameterFile)
{
    const RunResult result = run_sample();
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    EXPECT_EQ(16384u + 8192u, image.size_bytes());
    EXPECT_EQ(384u, image.word(4000));
}
