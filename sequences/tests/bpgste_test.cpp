// bpgste end to end: the listing, the pre-cycles and the measured cycle cell by cell, the bipolar
// gradient periods and the echo timed on the compiled file, the three timing checks and the
// pre-cycle count.
#include "gradient_program_test.h"

namespace {

// Fixture for the bpgste sequence. The base class takes the sequence name and the default
// parameter set, and tests change single values with set() before a run.
class BpgsteTest : public GradientProgramTest {
protected:
    // The expected numbers below come from these defaults. D2 4000 gives D2 / 2 = 2000 us between
    // the 90° and 180° centres, and D4 10000 separates the second and third 90°. D1 100 + 2 x GRT
    // 200 + D3 1000 gives G = 1500 us for one gradient pair. C1 is given as 2.9 although the
    // listing types it as int.
    BpgsteTest()
        : GradientProgramTest(
              "bpgste",
              {{"NS", "4"},          {"DS", "0"},    {"P90", "10"},  {"P180", "20"},    {"RG", "50"},
               {"SF", "20"},         {"DEAD", "20"}, {"RD", "100"},  {"RFA", "500"},    {"SI", "100"},
               {"Filter", "test"},   {"D1", "100"},  {"D2", "4000"}, {"D3", "1000"},    {"D4", "10000"},
               {"D5", "500"},        {"D7", "50"},   {"GRT", "200"}, {"G1", "100"},     {"G2", "-200"},
               {"G3", "300"},        {"G4", "-400"}, {"C1", "2.9"},  {"Trigger", "no"}, {"GSH1", "ramp_up"},
               {"GSH2", "ramp_down"}})
    {
    }
};

// First and last cells of the pre-cycle block. In the default table, cell 400 has opcode 4 with
// argument 274, which closes the loop back to the first cell.
constexpr int kPreCycleFirst = 274;
constexpr int kPreCycleLast = 400;

// Converts a signed gradient amplitude to its unsigned argument word by the usual modulo 2^32
// conversion, so -200 compares as 4294967096.
uint32_t word(int value)
{
    return static_cast<uint32_t>(value);
}

}  // namespace

// The listing reports each parameter's declared type, in the same order as the fixture defaults.
TEST_F(BpgsteTest, Listing)
{
    expect_listing({{"NS", "int"},      {"DS", "int"},     {"P90", "double"},    {"P180", "double"},
                    {"RG", "double"},   {"SF", "double"},  {"DEAD", "double"},   {"RD", "double"},
                    {"RFA", "double"},  {"SI", "int"},     {"Filter", "string"}, {"D1", "double"},
                    {"D2", "double"},   {"D3", "double"},  {"D4", "double"},     {"D5", "double"},
                    {"D7", "double"},   {"GRT", "double"}, {"G1", "int"},        {"G2", "int"},
                    {"G3", "int"},      {"G4", "int"},     {"C1", "int"},        {"Trigger", "string"},
                    {"GSH1", "string"}, {"GSH2", "string"}});
}

TEST_F(BpgsteTest, EventTable)
{
    // ASSERT stops the test before the cell-by-cell checks if the compile failed.
    ASSERT_EQ(0, run().exit_code);
    // G = 1500, T1 = 2000 - (5 + 1500 + 10) = 485, T2 = 9990,
    // T3 = 2000 - (1500 + 10 + 20 + 500 - 500) + 30 = 500.
    expect_events({
        {272, 10000000, 0, 1, 0},
        // pre-cycle, rows c1 to c32 with control 0
        {274, 4500, 0, 1, 0},
        {276, 500, 0, 1, 0},
        {278, 1000, 0, 1, 0},
        {280, 10000, 0, 1, 0},
        {282, 50, 0, 141, 100},
        {300, 48000, 0, 1, 0},
        {302, 500, 0, 1, 0},
        {304, 2000, 0, 1, 0},
        {308, 50, 0, 141, word(-200)},
        {326, 48000, 0, 1, 0},
        {330, 1000, 0, 1, 0},
        {332, 998500, 0, 1, 0},
        {336, 1000, 0, 1, 0},
        {340, 50, 0, 141, 300},
        {358, 48000, 0, 1, 0},
        {362, 2000, 0, 1, 0},
        {366, 50, 0, 141, word(-400)},
        {384, 50000, 0, 1, 0},
        {386, 2000, 0, 1, 0},
        {388, 103000, 0, 1, 0},  // DEAD, LEAD + AQ
        {390, 1000, 0, 1, 0},
        {398, 1000, 0, 1, 0},
        {400, 5000000, 0, 4, 274},  // 50000 us, end of the pre-cycle
        // measured cycle
        {402, 4500, 0, 1, 0},  // D7 - TXE
        {404, 500, 0x20, 58, 1},
        {406, 1000, 0x21, 1, 0},  // first 90°, list 1
        {408, 10000, 0, 1, 0},
        {410, 50, 0, 141, 100},
        {412, 550, 0, 139, 768},
        {414, 424, 0, 140, 32},
        {416, 593, 0x20000, 1, 0},
        {418, 100000, 0, 1, 0},
        {420, 50, 0, 141, 100},
        {428, 48000, 0, 1, 0},  // T1 - TXE
        {430, 500, 0x20, 62, 1},
        {432, 2000, 0x21, 1, 0},  // first 180°, list 5
        {436, 50, 0, 141, word(-200)},
        {446, 50, 0, 141, word(-200)},
        {454, 48000, 0, 1, 0},
        {456, 500, 0x20, 60, 1},
        {458, 1000, 0x21, 1, 0},  // second 90°, list 3
        {460, 998500, 0, 1, 0},   // T2 - TXE
        {462, 500, 0x20, 61, 1},
        {464, 1000, 0x21, 1, 0},  // third 90°, list 4
        {468, 50, 0, 141, 300},
        {478, 50, 0, 141, 300},
        {486, 48000, 0, 1, 0},
        {488, 500, 0x20, 62, 1},
        {490, 2000, 0x21, 1, 0},  // second 180°, list 5
        {494, 50, 0, 141, word(-400)},
        {504, 50, 0, 141, word(-400)},
        {512, 50000, 0, 1, 0},  // T3
        {514, 2000, 0, 13, 0},
        {516, 103000, 16, 1, 4},
        {518, 1000, 0, 108, 0},
        {520, 1000, 0, 109, 0},
        {522, 1000, 0, 110, 0},
        {524, 1000, 0, 111, 0},
        {526, 1000, 0, 112, 0},
    });
    // Word 30 holds the pre-cycle count minus one. C1 2.9 becomes 2, so the word is 1, which
    // matches the two pre-cycles counted in the gradient test.
    EXPECT_EQ(1u, image.word(30)) << "C1 2.9 read as the integer 2";
    EXPECT_EQ(1536u, image.word(4000)) << "sixteen ramps of 32 rows";
    EXPECT_EQ(0x05u, image.word(488)) << "list 5 1100";
}

TEST_F(BpgsteTest, TimingOfTheBipolarPeriodsOnTheCompiledFile)
{
    const ScanRecord scan = run_and_record();
    // Every pre-cycle row carries control 0, so all five pulses (90°, 180°, 90°, 90°, 180°) come
    // from the measured cycle.
    ASSERT_EQ(5u, scan.rf_pulses.size());
    ASSERT_EQ(1u, scan.acquisitions.size());
    // Indexes 0 to 7 and 8 to 15 are the two pre-cycles; 16 to 23 are the measured cycle.
    ASSERT_EQ(24u, scan.gradients.size()) << "two pre-cycles and the measured cycle, eight each";
    const auto &p = scan.rf_pulses;
    const auto &g = scan.gradients;
    EXPECT_DOUBLE_EQ(2000, us(p[1].centre_ticks() - p[0].centre_ticks())) << "D2 / 2";
    EXPECT_DOUBLE_EQ(2000, us(p[2].centre_ticks() - p[1].centre_ticks())) << "D2 / 2";
    EXPECT_DOUBLE_EQ(10000, us(p[3].centre_ticks() - p[2].centre_ticks())) << "D4";
    EXPECT_DOUBLE_EQ(2000, us(p[4].centre_ticks() - p[3].centre_ticks())) << "D2 / 2";
    // At 100 ticks per microsecond (RD 100 ms is 10000000 ticks), every gradient lasts GRT 200 us
    // = 20000 ticks.
    for (const Span &grad : g) EXPECT_EQ(20000, grad.ticks());
    // Gradient pairs follow pulses 0, 1, 3 and 4. The second 90° (pulse 2) opens the D4 period and
    // has no pair after it.
    const int after_pulse[4] = {0, 1, 3, 4};
    for (int k = 0; k < 4; ++k) {
        const Span &up = g[16 + 2 * k], &down = g[17 + 2 * k];
        // D1 100 us = 10000 ticks runs from the pulse end to the first gradient's start. D3 1000
        // us = 100000 ticks runs from that gradient's end to the second one's start.
        EXPECT_EQ(10000, up.start_ticks - p[after_pulse[k]].end_ticks) << "D1, pair " << k;
        EXPECT_EQ(100000, down.start_ticks - up.end_ticks) << "D3, pair " << k;
    }
    // Each pair repeats one amplitude: G1 100, G2 -200, G3 300, G4 -400.
    EXPECT_EQ((std::vector<int32_t>{100, 100, -200, -200, 300, 300, -400, -400}),
              std::vector<int32_t>(scan.gradient_amplitudes.begin() + 16, scan.gradient_amplitudes.end()));
    // The pre-cycles play the same gradients with the measured cycle's timing.
    const int64_t period = g[8].start_ticks - g[0].start_ticks;
    // Each gradient in a cycle starts exactly one period after its counterpart in the cycle
    // before, with the same amplitude.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(period, g[k + 8].start_ticks - g[k].start_ticks) << k;
        EXPECT_EQ(period, g[k + 16].start_ticks - g[k + 8].start_ticks) << k;
        EXPECT_EQ(scan.gradient_amplitudes[k + 16], scan.gradient_amplitudes[k]) << k;
    }
    // The middle of the data window lies D2 / 2 + D5 + 2 x LEAD after the last 180° pulse.
    const double window_centre = static_cast<double>(scan.acquisitions[0].end_ticks) - 500 * kTicksPerUs;
    // Worked: 2000 + 500 + 2 x 30 = 2560 us.
    EXPECT_DOUBLE_EQ(2000 + 500 + 60, us(window_centre - p[4].centre_ticks()));
    // Opcodes 58, 62, 60, 61, 62 are the phase lists 1, 5, 3, 4, 5 marked in the event table.
    EXPECT_EQ((std::vector<uint32_t>{58, 62, 60, 61, 62}), scan.tx_phase_opcodes)
        << "both 180° pulses take list 5";
}

// Each set() keeps its value for the following runs, so the cases build on one another and their
// order matters.
TEST_F(BpgsteTest, TimingChecks)
{
    set("D7", "5");
    // Row c1 is D7 - TXE, 4500 ticks = 45 us at D7 50, so TXE is 5 us and D7 5 leaves a
    // zero-length row.
    expect_error(2, "Event too short");  // D7 = TXE passes, row c1 lasts 0
    set("D7", "4.99");
    expect_error(901, "D7 too short");
    set("D2", "3039.98");
    set("D4", "14.99");
    expect_error(901, "D7 too short");  // only the first failing check
    set("D7", "50");
    // With D7 back at 50, the D2 value 3039.98 set earlier is the first check to fail.
    expect_error(902, "PostPulseTime too short");
    set("D2", "3040");
    set("D5", "1000");
    // D2 3040 clears check 902, so the D4 14.99 set earlier is now the first failure.
    expect_error(903, "Inter90Time too short");
    set("D4", "15");
    // From the formula in EventTable, T1 = D2 / 2 - 1515 = 1520 - 1515 = 5 us. T2 follows D4
    // (10000 gives 9990, 15 gives 5). Both equal TXE.
    expect_error(2, "Event too short");  // T1 = TXE and T2 = TXE pass, rows c8 and c18 last 0
    set("D2", "4000");
    set("D5", "500");
    // D2 4000 and D5 500 restore T1, leaving only T2 equal to TXE.
    expect_error(2, "Event too short");  // T2 = TXE alone
    set("D4", "10000");
    // All values are back at their defaults, so the sequence compiles.
    ASSERT_EQ(0, run().exit_code);
}

TEST_F(BpgsteTest, PreCycleCount)
{
    set("C1", "1");
    ASSERT_EQ(0, run().exit_code);
    // With a single pre-cycle no loop is needed, so cell 400 becomes a plain event (opcode 1).
    EXPECT_EQ(1u, image.event(kPreCycleLast).opcode);
    // One pre-cycle plus the measured cycle, eight gradients each.
    EXPECT_EQ(16u, record_scan(image).gradients.size());

    set("C1", "0");
    const ScanRecord scan = run_and_record();
    // Dropped: the pre-cycle's last event, plain with control 0, takes its first cell.
    expect_events({{kPreCycleFirst, 5000000, 0, 1, 0}, {276, 4500, 0, 1, 0}, {278, 500, 0x20, 58, 1}});
    // Only the measured cycle's eight gradients remain.
    EXPECT_EQ(8u, scan.gradients.size());
}

TEST_F(BpgsteTest, SampleParameterFile)
{
    const RunResult result = run_sample();
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    // The sample file yields the same pre-cycle word as the defaults.
    EXPECT_EQ(1u, image.word(30));
}
