// pgste end to end: the listing, the pre-cycles and the measured cycle cell by cell, the
// stimulated echo timed on the compiled file, the two timing checks and the pre-cycle count.
#include "gradient_program_test.h"

namespace {

class PgsteTest : public GradientProgramTest {
protected:
    // The parameter values every expected number below is traced from: D1 100, D2 10000, D3 1000
    // and D4 20000 us, P90 10 us, GRT 200 us, C1 2.9 for the pre-cycle count, and G1 and G2 as the
    // gradient amplitudes.
    PgsteTest()
        : GradientProgramTest("pgste",
                              {{"NS", "4"},         {"DS", "0"},          {"P90", "10"},  {"RG", "50"},
                               {"SF", "20"},        {"DEAD", "20"},       {"RD", "100"},  {"RFA", "500"},
                               {"SI", "100"},       {"Filter", "test"},   {"D1", "100"},  {"D2", "10000"},
                               {"D3", "1000"},      {"D4", "20000"},      {"D5", "0"},    {"C1", "2.9"},
                               {"GRT", "200"},      {"G1", "12.7"},       {"G2", "-500"}, {"Trigger", "no"},
                               {"GSH1", "ramp_up"}, {"GSH2", "ramp_down"}})
    {
    }
};

// The cells of the pre-cycle (loop body from 274 to 336) and of the measured cycle.
constexpr int kPreCycleFirst = 274;
// Cell 336 ends the pre-cycle. It holds the loop-end opcode 4 pointing back to 274 only when the
// pre-cycle repeats; with a single pre-cycle it is a plain opcode-1 event.
constexpr int kPreCycleLast = 336;

}  // namespace

TEST_F(PgsteTest, Listing)
{
    // G1 and G2 are listed as int although the fixture gives G1 as 12.7; the gradient events below
    // carry 12.
    expect_listing({{"NS", "int"},      {"DS", "int"},        {"P90", "double"}, {"RG", "double"},
                    {"SF", "double"},   {"DEAD", "double"},   {"RD", "double"},  {"RFA", "double"},
                    {"SI", "int"},      {"Filter", "string"}, {"D1", "double"},  {"D2", "double"},
                    {"D3", "double"},   {"D4", "double"},     {"D5", "double"},  {"C1", "double"},
                    {"GRT", "double"},  {"G1", "int"},        {"G2", "int"},     {"Trigger", "string"},
                    {"GSH1", "string"}, {"GSH2", "string"}});
}

TEST_F(PgsteTest, EventTable)
{
    // Assert rather than expect, because the event table is read from the compiled file, which
    // exists only after a successful run.
    ASSERT_EQ(0, run().exit_code);
    // A = 10000 - (100 + 1000 + 10 + 400) = 8490; S = 1505; B = 10000 - (1505 + 500 + 20) + 30.
    const uint32_t minus500 = static_cast<uint32_t>(-500);
    // The pre-cycle repeats the measured cycle's durations cell for cell, 64 cells earlier (274 to
    // 338, 298 to 362, 330 to 394). It has control 0 and no phase opcodes, so it plays the
    // gradients but gates no RF. The measured cycle's pulses carry the phase opcodes 58, 60 and
    // 61. A - TXE = 8490 - 5 = 8485 us gives 848500 ticks, and B = 8005 us gives 800500 ticks.
    expect_events({
        {272, 10000000, 0, 1, 0},
        // pre-cycle: control 0 everywhere, the gradients played
        {274, 500, 0, 1, 0},
        {276, 1000, 0, 1, 0},
        {278, 10000, 0, 1, 0},
        {280, 50, 0, 141, 12},
        {286, 593, 0x20000, 1, 0},
        {288, 100000, 0, 1, 0},
        {290, 50, 0, 141, 12},
        {298, 848500, 0, 1, 0},  // A - TXE
        {300, 500, 0, 1, 0},
        {302, 1000, 0, 1, 0},
        {304, 1999500, 0, 1, 0},
        {306, 500, 0, 1, 0},
        {308, 1000, 0, 1, 0},
        {310, 10000, 0, 1, 0},
        {312, 50, 0, 141, minus500},
        {320, 100000, 0, 1, 0},
        {322, 50, 0, 141, minus500},
        {330, 800500, 0, 1, 0},  // B
        {332, 2000, 0, 1, 0},
        {334, 100000, 0, 1, 0},  // DEAD, AQ for the acquisition
        {336, 100, 0, 4, 274},   // end of the pre-cycle loop
        // measured cycle
        {338, 500, 0x20, 58, 1},
        {340, 1000, 0x21, 1, 0},
        {342, 10000, 0, 1, 0},
        {344, 50, 0, 141, 12},
        {352, 100000, 0, 1, 0},
        {354, 50, 0, 141, 12},
        {362, 848500, 0, 1, 0},
        {364, 500, 0x20, 60, 1},
        {366, 1000, 0x21, 1, 0},
        {368, 1999500, 0, 1, 0},
        {370, 500, 0x20, 61, 1},
        {372, 1000, 0x21, 1, 0},
        {374, 10000, 0, 1, 0},
        {376, 50, 0, 141, minus500},
        {384, 100000, 0, 1, 0},
        {386, 50, 0, 141, minus500},
        {394, 800500, 0, 1, 0},
        {396, 2000, 0, 13, 0},  // dead time, receiver list 2
        {398, 103000, 16, 1, 4},
        {400, 1000, 0, 108, 0},
        {402, 1000, 0, 109, 0},
        {404, 1000, 0, 110, 0},
        {406, 1000, 0, 111, 0},
    });
    // Word 30 holds count - 1 for the opcode-4 loop at cell 336, so 1 means the pre-cycle runs
    // twice.
    EXPECT_EQ(1u, image.word(30)) << "C1 2.9: two pre-cycles";
    EXPECT_EQ(342u, image.word(4002)) << "the cell after the measured cycle's first pulse";
    // 768 = 8 x 32 x 3, the same three words per row that the sample file's 8 x 40 x 3 uses.
    EXPECT_EQ(768u, image.word(4000)) << "eight ramps of 32 rows";
}

TEST_F(PgsteTest, TimingOfTheStimulatedEchoOnTheCompiledFile)
{
    const ScanRecord scan = run_and_record();
    // The RF pulses all come from the measured cycle, because the pre-cycle events have control 0.
    ASSERT_EQ(3u, scan.rf_pulses.size()) << "the pre-cycles gate no RF";
    ASSERT_EQ(1u, scan.acquisitions.size());
    // Each cycle plays four gradient pulses: 3 x 4 = 12.
    ASSERT_EQ(12u, scan.gradients.size()) << "two pre-cycles and the measured cycle";
    const auto &p = scan.rf_pulses;
    const auto &g = scan.gradients;
    // At 100 ticks per us, 20000 ticks are GRT = 200 us for every gradient pulse, including those
    // of the pre-cycles.
    for (const Span &grad : g) EXPECT_EQ(20000, grad.ticks());
    EXPECT_DOUBLE_EQ(10000, us(p[1].centre_ticks() - p[0].centre_ticks())) << "D2";
    // Cell 370 (500 ticks) is the third pulse's enable lead, which is not gated, so it counts in
    // the gap: 1999500 + 500 = 2000000 ticks, or D4 = 20000 us.
    EXPECT_EQ(2000000, p[2].start_ticks - p[1].end_ticks) << "D4, the lead of the third pulse included";
    // g[8] is the first gradient of the measured cycle. It starts after the 10000-tick event at
    // cell 342, that is D1 = 100 us after the first pulse.
    EXPECT_EQ(10000, g[8].start_ticks - p[0].end_ticks) << "D1";
    EXPECT_EQ(100000, g[9].start_ticks - g[8].end_ticks) << "D3";
    EXPECT_EQ(10000, g[10].start_ticks - p[2].end_ticks) << "D1";
    EXPECT_EQ(100000, g[11].start_ticks - g[10].end_ticks) << "D3";
    // The pre-cycles play the gradients with the measured cycle's timing.
    const int64_t period = g[4].start_ticks - g[0].start_ticks;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(period, g[k + 4].start_ticks - g[k].start_ticks) << k;
        EXPECT_EQ(period, g[k + 8].start_ticks - g[k + 4].start_ticks) << k;
    }
    // Only the first execution of cell 274 counts; the second pre-cycle starts there again.
    int64_t first_pre_cycle = -1;
    for (const RecordedEvent &e : scan.events) {
        if (e.cell == kPreCycleFirst && first_pre_cycle < 0) first_pre_cycle = e.start_ticks;
    }
    // p[0] starts after the 500-tick lead at cell 338. Subtracting the lead gives the start of the
    // measured cycle, which matches cell 274 of the pre-cycle.
    EXPECT_EQ(2 * period, p[0].start_ticks - 500 - first_pre_cycle)
        << "the measured cycle follows two pre-cycles";
    // The middle of the data window lies D2 + D5 + 2 x LEAD after the third pulse's centre.
    const double window_centre = static_cast<double>(scan.acquisitions[0].end_ticks) - 500 * kTicksPerUs;
    // 10060 us = D2 10000 + D5 0 + 2 x 30.
    EXPECT_DOUBLE_EQ(10060, us(window_centre - p[2].centre_ticks()));
    // Each pulse carries the phase opcode seen since the previous pulse: cells 338, 364 and 370.
    EXPECT_EQ((std::vector<uint32_t>{58, 60, 61}), scan.tx_phase_opcodes);
}

TEST_F(PgsteTest, TimingChecks)
{
    set("D2", "1515");
    set("D5", "1000");
    // With D2 1515, A = 1515 - (100 + 1000 + 10 + 400) = 5 us, exactly TXE.
    expect_error(2, "Event too short");  // A = TXE passes, A - TXE = 0
    set("D2", "1514.99");
    // Dropping D2 by 0.01 us brings A below TXE, so the D2 check refuses it with code 901.
    expect_error(901, "D2 too short");
    set("D4", "4.99");
    expect_error(901, "D2 too short");  // only the first failing check
    set("D2", "10000");
    set("D5", "0");
    // With D2 back at 10000, the D4 of 4.99 still set from before now fails its own check, 902.
    expect_error(902, "D4 too short");
    set("D4", "5");
    expect_error(2, "Event too short");  // D4 = TXE passes, D4 - TXE = 0
}

TEST_F(PgsteTest, PreCycleCount)
{
    struct Case {
        const char *c1;
        uint32_t opcode_at_336;  // the pre-cycle's last event
        uint32_t count_word;
        size_t gradients;
    };
    // C1 is truncated. Both 1 and 1.99 give one pre-cycle, with no loop end at 336, count word 0
    // and 4 + 4 gradients. C1 3 gives three pre-cycles, loop opcode 4, count word 2 and 4 x 4 = 16
    // gradients.
    for (const Case &c : {Case{"1", 1, 0, 8}, Case{"1.99", 1, 0, 8}, Case{"3", 4, 2, 16}}) {
        set("C1", c.c1);
        const ScanRecord scan = run_and_record();
        EXPECT_EQ(c.opcode_at_336, image.event(kPreCycleLast).opcode) << c.c1;
        EXPECT_EQ(c.count_word, image.word(30)) << c.c1;
        EXPECT_EQ(c.gradients, scan.gradients.size()) << c.c1;
    }
    struct Dropped {
        const char *c1;
        int count;
    };
    // Any C1 below 1, including 0.5 once truncated to 0, drops the pre-cycle altogether.
    for (const auto &[c1, count] : {Dropped{"0", 0}, Dropped{"0.5", 0}, Dropped{"-2", -2}}) {
        set("C1", c1);
        const ScanRecord scan = run_and_record();
        // The pre-cycle is dropped: one plain 1 us event with control 0 takes its first cell.
        expect_events({{kPreCycleFirst, 100, 0, 1, 0}, {276, 500, 0x20, 58, 1}, {278, 1000, 0x21, 1, 0}});
        EXPECT_EQ(4u, scan.gradients.size()) << c1;
        // The count still goes into the slot: C1 0 stores 0xFFFFFFFF and -2 stores -3 as uint32.
        EXPECT_EQ(static_cast<uint32_t>(count - 1), image.word(30)) << "the slot keeps count - 1";
    }
}

TEST_F(PgsteTest, SampleParameterFile)
{
    const RunResult result = run_sample();
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    EXPECT_EQ(1u, image.word(30)) << "C1 2";
    // 8 x 40 x 3 = 960.
    EXPECT_EQ(8u * 40 * 3, image.word(4000)) << "eight sine ramps of 40 rows";
}
