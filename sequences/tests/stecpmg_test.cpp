// stecpmg end to end: the listing, the compiled program cell by cell, the stimulated-echo
// preparation and the CPMG train timed on the compiled file, the timing check and the loop rules
// of the train.
#include "gradient_program_test.h"

namespace {

// Fixture that runs the stecpmg program with one full parameter set; each test can change single
// values with set before it calls run.
class StecpmgTest : public GradientProgramTest {
protected:
    // G2 is 2000.9 so that the test can see it cut to 2000 in the compiled amplitude. D5 exceeds
    // D3, which leaves a 1500 µs (150000-tick) wait after the last ramp.
    StecpmgTest()
        : GradientProgramTest(
              "stecpmg",
              {{"NS", "4"},         {"DS", "0"},           {"P90", "10"},    {"P180", "20"}, {"RG", "50"},
               {"SF", "20"},        {"DEAD", "20"},        {"RD", "100"},    {"RFA", "500"}, {"SI", "50"},
               {"Filter", "test"},  {"TAU", "1000"},       {"Echoes", "4"},  {"D2", "1000"}, {"D3", "500"},
               {"D5", "2000"},      {"D1", "100"},         {"GRT", "200"},   {"G1", "1000"}, {"G2", "2000.9"},
               {"GSH1", "ramp_up"}, {"GSH2", "ramp_down"}, {"Trigger", "no"}})
    {
    }
};

}  // namespace

TEST_F(StecpmgTest, Listing)
{
    // The listing names every parameter with its type, in the same order as the fixture's
    // parameter list.
    expect_listing({{"NS", "int"},      {"DS", "int"},      {"P90", "double"},    {"P180", "double"},
                    {"RG", "double"},   {"SF", "double"},   {"DEAD", "double"},   {"RD", "double"},
                    {"RFA", "double"},  {"SI", "int"},      {"Filter", "string"}, {"TAU", "double"},
                    {"Echoes", "int"},  {"D2", "double"},   {"D3", "double"},     {"D5", "double"},
                    {"D1", "double"},   {"GRT", "double"},  {"G1", "double"},     {"G2", "double"},
                    {"GSH1", "string"}, {"GSH2", "string"}, {"Trigger", "string"}});
}

TEST_F(StecpmgTest, EventTable)
{
    // Durations in the events are in ticks at 100 per µs: D1 100 µs gives 10000, and GRT 200 µs
    // gives 20000.
    ASSERT_EQ(0, run().exit_code);
    // TAU 1000, P90 10, P180 20, AQ 500, LEAD 30, TXE 5: H = 260, C = 710, F = 980, E = 734.
    expect_events({
        {272, 10000000, 0, 1, 0}, {274, 500, 0x20, 61, 1}, {276, 1000, 0x1, 1, 0},  // first 90° pulse, list 4
        {278, 10000, 0, 1, 0},    {280, 50, 0, 141, 1000}, {286, 593, 0x20000, 1, 0},
        {288, 100000, 0, 1, 0},  // plateau D2
        {290, 50, 0, 141, 1000},  {292, 550, 0, 139, 96},  {298, 500, 0x20, 62, 1},
        {300, 1000, 0x1, 1, 0},                             // second 90° pulse, list 5
        {302, 10000, 0, 1, 0},    {304, 50, 0, 141, 2000},  // G2 2000.9 truncated
        {312, 50000, 0, 1, 0},                              // plateau D3
        {314, 50, 0, 141, 2000},  {322, 150000, 0, 1, 0},   // D5 - D3
        {324, 500, 0x20, 58, 1},  {326, 1000, 0x1, 1, 0},   // third 90° pulse, list 1
        {328, 98000, 0, 1, 0},                              // F
        {330, 500, 0, 60, 1},                               // lead of the first 180°, list 3
        {332, 2000, 0x1, 1, 0},                             // 180° pulse: the loop body
        {334, 71000, 0, 13, 0},                             // C, receiver phase list 2
        {336, 53000, 16, 1, 4},                             // acquisition
        {338, 73400, 0, 1, 0},                              // E
        {340, 500, 0, 60, 1},                               // lead of the next 180°
        {342, 100, 0, 4, 332},                              // loop end
        {344, 20, 0, 108, 0},     {346, 20, 0, 109, 0},    {348, 20, 0, 110, 0},
        {350, 20, 0, 111, 0},     {352, 20, 0, 112, 0},
    });
    // The word holds the repeat count of the loop over the 180° body, so one echo gives 0.
    EXPECT_EQ(3u, image.word(30)) << "Echoes - 1";
    // The point total is Echoes × SI, which is 4 × 50.
    EXPECT_EQ(200u, image.word(88)) << "four acquisitions of 50 points";
    EXPECT_EQ(384u, image.word(4000));
}

TEST_F(StecpmgTest, TimingOfPreparationAndTrainOnTheCompiledFile)
{
    const ScanRecord scan = run_and_record();
    ASSERT_EQ(7u, scan.rf_pulses.size()) << "three 90° pulses and four 180° pulses";
    ASSERT_EQ(4u, scan.acquisitions.size());
    ASSERT_EQ(4u, scan.gradients.size());
    const auto &p = scan.rf_pulses;
    const auto &g = scan.gradients;
    // A ramp of GRT 200 µs lasts 20000 ticks.
    for (const Span &grad : g) EXPECT_EQ(20000, grad.ticks()) << "each ramp lasts GRT";
    EXPECT_EQ(10000, g[0].start_ticks - p[0].end_ticks) << "D1";
    EXPECT_EQ(100000, g[1].start_ticks - g[0].end_ticks) << "D2";
    // After the second ramp of G1, only the 5 µs lead (500 ticks) comes before the second pulse,
    // with no other wait.
    EXPECT_EQ(500, p[1].start_ticks - g[1].end_ticks) << "the lead of the second pulse only";
    EXPECT_EQ(10000, g[2].start_ticks - p[1].end_ticks) << "D1";
    EXPECT_EQ(50000, g[3].start_ticks - g[2].end_ticks) << "D3";
    EXPECT_EQ(150000 + 500, p[2].start_ticks - g[3].end_ticks) << "D5 - D3 and the lead";
    // Traced from the third 90° pulse's centre: half the pulse (5) + F 980 + lead 5 + half the
    // 180° (10) = 1000 µs.
    EXPECT_DOUBLE_EQ(1000, us(p[3].centre_ticks() - p[2].centre_ticks())) << "TAU to the first 180°";
    for (size_t k = 0; k < 4; ++k) {
        const Span &refocus = p[3 + k];
        EXPECT_EQ(2000, refocus.ticks());
        // The echo point LEAD + AQ / 2 into the acquisition lies TAU after the 180° pulse's
        // centre (within the tick the acquisition event is cut to).
        const double echo = static_cast<double>(scan.acquisitions[k].start_ticks) + (30 + 250) * kTicksPerUs;
        EXPECT_NEAR(1000, us(echo - refocus.centre_ticks()), 0.01) << "echo " << k;
        if (k + 1 < 4) {
            // The loop adds up to 2 TAU between 180° centres: 10 + C 710 + acquisition 530 + E 734
            // + lead 5 + loop end 1 + 10 = 2000 µs.
            EXPECT_DOUBLE_EQ(2000, us(p[4 + k].centre_ticks() - refocus.centre_ticks())) << "2 TAU";
            EXPECT_NEAR(1000, us(p[4 + k].centre_ticks() - echo), 0.01) << "TAU to the next 180°";
        }
    }
    // One phase opcode is recorded per pulse, and all four 180° pulses share list 3.
    EXPECT_EQ((std::vector<uint32_t>{61, 62, 58, 60, 60, 60, 60}), scan.tx_phase_opcodes);
}

TEST_F(StecpmgTest, TimingCheck)
{
    set("DEAD", "710");
    // With TAU 1000, C is 710 µs. DEAD may equal C but not exceed it, even by 0.01 µs.
    ASSERT_EQ(0, run().exit_code) << "DEAD = C passes";
    set("DEAD", "710.01");
    expect_error(901, "TAU too short");
    set("DEAD", "20");
    set("TAU", "280");
    // With TAU 280, C would be 280 − 10 − 30 − 250 = −10 µs, so the check fails even with the
    // default DEAD.
    expect_error(901, "TAU too short");
}

TEST_F(StecpmgTest, TrainOfOneOrNoEcho)
{
    set("Echoes", "1");
    ASSERT_EQ(0, run().exit_code);
    // With one echo, the loop end at 342 repeats zero times.
    expect_events({{342, 100, 0, 1, 0}});
    EXPECT_EQ(0u, image.word(30));
    EXPECT_EQ(50u, image.word(88));

    set("Echoes", "0");
    ASSERT_EQ(0, run().exit_code);
    // With no echo, the 180° pulse and its acquisition are gone: 332 becomes a 1 µs loop end, and
    // the closing events follow at once.
    expect_events({{330, 500, 0, 60, 1}, {332, 100, 0, 1, 0}, {334, 20, 0, 108, 0}});
    EXPECT_EQ(32u, image.word(88)) << "no acquisition left: the library counts 32 points";
    // This records the scan of the image just compiled, without a new run.
    const ScanRecord scan = record_scan(image);
    EXPECT_EQ(3u, scan.rf_pulses.size());
    EXPECT_EQ(0u, scan.acquisitions.size());
}

TEST_F(StecpmgTest, SampleParameterFile)
{
    // The sample parameter file must compile silently, with 64 echoes.
    const RunResult result = run_sample();
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    EXPECT_EQ(64u - 1, image.word(30));
    EXPECT_EQ(4u * 40 * 3, image.word(4000)) << "four sine ramps of 40 rows";
}
