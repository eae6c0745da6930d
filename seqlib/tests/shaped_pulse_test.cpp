// The shaped RF pulse: its sample words in the table memory, its events and its errors.
#include "seqlib_fixture.h"

using ::testing::ExitedWithCode;

// Each line holds an amplitude and a phase in radians. The blank line adds no point, so three
// points follow the five words appended first: they start at address 5 and the table ends at 8.
TEST_F(SeqlibTest, RfShapeSampleWords)
{
    install.write_root_file("shapes/sinc.txt", "1 0\n\n0.5 3.141592\n-1 -1.570796\n");
    start();
    uint32_t before[5] = {};
    ASSERT_EQ(0, table_append(before, 5));
    RfShape shape{};
    load_rf_shape(&shape, "SINC");
    EXPECT_EQ(5, shape.table_address);
    EXPECT_EQ(3, shape.points);
    ASSERT_EQ(8, table_size());
    EXPECT_EQ(0x0000FFFFu, seq_table[5]);
    EXPECT_EQ((8191u << 16) | 32767u, seq_table[6]) << "half a turn, half the amplitude";
    // -4095 in 16 bits is 0xF001 in the high half. The amplitude -1 leaves only 1 in the low half,
    // where amplitude 1 gives 0xFFFF.
    EXPECT_EQ(0xF0010000u | 1u, seq_table[7]) << "-4095 phase steps; the amplitude keeps to 16 bits";
}

// The phase steps wrap to their low 16 bits with the sign kept. 2607435975 mod 65536 is 20679
// (0x50C7), and its negative leaves 65536 - 20679 = 44857 (0xAF39). The two largest phases give a
// high half of 0.
TEST_F(SeqlibTest, RfShapePhasesOfManyTurnsKeepTheLow16BitsOfTheirSteps)
{
    // 1e6 rad is 2607435975 steps, beyond an int; 1e300 and 1e308 rad are beyond counting.
    install.write_root_file("shapes/turns.txt", "1 1e6\n1 -1e6\n1 1e300\n1 1.7e308\n");
    start();
    RfShape shape{};
    load_rf_shape(&shape, "turns");
    ASSERT_EQ(4, shape.points);
    EXPECT_EQ(0x50C7FFFFu, seq_table[0]);
    EXPECT_EQ(0xAF39FFFFu, seq_table[1]);
    EXPECT_EQ(0x0000FFFFu, seq_table[2]);
    EXPECT_EQ(0x0000FFFFu, seq_table[3]);
}

// The four cells add up to 1000 + 1000 + 3 x 32000 + 2000 = 100000 ticks for the 1000 us, so 100
// ticks make a microsecond. Cell 272 carries the table address 12 and cell 274 the point count 3.
TEST_F(SeqlibTest, ShapedPulseEvents)
{
    start();
    seq_begin(1);
    EXPECT_EQ(0, set_shaped_pulse(12, 3));
    add_event(1000, 0x20);
    // t' = 960, n = 96000 / 3 = 32000 ticks per point, g = 0 / 2 + 10.
    const binfile::FileWords image = live_image();
    const std::vector<std::vector<int64_t>> expected = {{272, 0x20, 137, 1000, 12},
                                                        {274, 0x20, 138, 1000, 3},
                                                        {276, 0x10021, 1, 32000, 0},
                                                        {278, 0x20, 1, 2000, 0}};
    for (const auto &e : expected) {
        const binfile::EventWords actual = image.event(static_cast<int>(e[0]));
        EXPECT_EQ(e[1], actual.control) << "cell " << e[0];
        EXPECT_EQ(e[2], actual.opcode) << "cell " << e[0];
        EXPECT_EQ(e[3], actual.ticks) << "cell " << e[0];
        EXPECT_EQ(e[4], actual.argument) << "cell " << e[0];
    }
    EXPECT_EQ(100000, image.event(272).ticks + image.event(274).ticks + 3 * image.event(276).ticks +
                          image.event(278).ticks)
        << "the whole lasts t";
    // add_event consumed the pending pulse.
    EXPECT_FALSE(shaped_pulse_pending());

    // An odd duration: the rest is split around the playback.
    set_shaped_pulse(0, 7);
    // 96011 - 7 x 13715 leaves 6 ticks. They are split 3 into the cell before the playback (1003)
    // and 3 into the cell after it (2003). With a 1000-tick first cell as above, the whole is
    // 100011 ticks, exactly 1000.11 us.
    add_event(1000.11, 0);
    // t' = 960.11, n = 96011 / 7 = 13715 (truncated), rest 0.06 us: g = 10.03.
    EXPECT_EQ(1003u, seq_image[2 * 282 + 2]);
    EXPECT_EQ(13715u, seq_image[2 * 284 + 2]);
    EXPECT_EQ(2003u, seq_image[2 * 286 + 2]);
}

TEST_F(SeqlibTest, ShapedPulseErrors)
{
    install.write_root_file("shapes/half.txt", "1 0\n0.5\n");
    start();
    seq_begin(1);
    RfShape shape{};
    EXPECT_EXIT(load_rf_shape(&shape, "missing"), ExitedWithCode(10), "");
    // half.txt exists, yet a name with a path part is still not found.
    EXPECT_EXIT(load_rf_shape(&shape, "../half"), ExitedWithCode(10), "");
    EXPECT_EXIT(load_rf_shape(&shape, "half"), ExitedWithCode(28), "") << "a line without its phase";
    EXPECT_EXIT(set_shaped_pulse(-1, 10), ExitedWithCode(30), "") << "never the address -1";
    EXPECT_EXIT(set_shaped_pulse(0, 0), ExitedWithCode(29), "");
    // 41 us is too short to play three points.
    EXPECT_EXIT((set_shaped_pulse(0, 3), add_event(41, 0)), ExitedWithCode(12), "");
    EXPECT_EXIT((phase_advance(1), set_shaped_pulse(0, 3), add_event(1000, 0)), ExitedWithCode(3), "");

    // Static storage, so an array the size of table memory does not sit in the test's stack frame.
    static uint32_t filler[binfile::kTableMemoryWords];
    install.write_root_file("shapes/two.txt", "1 0\n1 0\n");
    // All but one word of table memory is used, so the two-point shape cannot fit and gives error
    // 30.
    ASSERT_EQ(0, table_append(filler, binfile::kTableMemoryWords - 1));
    EXPECT_EXIT(load_rf_shape(&shape, "two"), ExitedWithCode(30), "");
}
