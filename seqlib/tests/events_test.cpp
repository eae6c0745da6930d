// Appending events: cells, tick rounding, checks, pending controls, reference point, type 3.
#include "seqlib_fixture.h"

#include <cmath>

using ::testing::ExitedWithCode;

// Each event takes a pair of cells starting at cell 256, so event k sits at cell 256 + 2k; at 100
// MHz, 1 us is 100 ticks, and a plain event carries opcode 1.
TEST_F(SeqlibTest, EventsFillCellsFrom256)
{
    start();
    for (int k = 0; k < 3; ++k) add_event(1 + k, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(static_cast<int32_t>(100 * (1 + k)), event(256 + 2 * k).ticks);
        EXPECT_EQ(1u, event(256 + 2 * k).opcode);
    }
    // A cell is two words of seq_image: cell 256 starts at word 512, and its event's tick count is
    // the third word, 514.
    EXPECT_EQ(100, seq_image[512 + 2]) << "the first event's ticks are word 514 (byte 2056)";
}

// Ticks are duration times clock MHz rounded to the nearest: 2.504 × 100 = 250.4 gives 250 and
// 2.506 gives 251; type 2 at 40 MHz gives 2.51 × 40 = 100.4, so 100; type 3 runs at 100 MHz, so
// 1.006 gives 101.
TEST_F(SeqlibTest, DurationsAreRoundedToTheNearestTick)
{
    struct Case {
        const char *type;
        double duration_us;
        int32_t ticks;
    };
    for (const Case &c : {Case{"4", 2.504, 250}, Case{"4", 2.506, 251}, Case{"4", 0.2, 20},
                          Case{"2", 1000, 40000}, Case{"2", 2.51, 100}, Case{"3", 1.006, 101}}) {
        config(std::string("[Hardware]\nType=") + c.type + "\n");
        start();
        add_event(c.duration_us, 0);
        EXPECT_EQ(c.ticks, event(256).ticks) << "type " << c.type << ", " << c.duration_us << " us";
    }
}

// 0.2 us is the shortest accepted duration; 0.19, a negative value and NaN all exit with code 2.
TEST_F(SeqlibTest, EventShorterThanTwoTenthsIsError2)
{
    start();
    add_event(0.2, 0);
    EXPECT_EXIT(add_event(0.19, 0), ExitedWithCode(2), "");
    EXPECT_EXIT(add_event(-5, 0), ExitedWithCode(2), "");
    EXPECT_EXIT(add_event(std::nan(""), 0), ExitedWithCode(2), "");
}

// Events with bit 0x01 or 0x08 are held to maxpulse, 1000 us by default, so 1000 passes and
// 1000.01 exits with code 8, while 0x20 alone or 0x10 alone may last 5000 us. A maxpulse that does
// not parse counts as 0, so even a 1 us gated event fails.
TEST_F(SeqlibTest, RfGateLongerThanMaxpulseIsError8)
{
    start();
    add_event(1000, 0x21);
    add_event(5000, 0x20);  // transmitter enable only
    add_event(5000, 0x10);  // receiver gate only
    EXPECT_EXIT(add_event(1000.01, 0x01), ExitedWithCode(8), "");
    EXPECT_EXIT(add_event(1000.01, 0x08), ExitedWithCode(8), "");

    config("[sequence]\nmaxpulse=abc\n");
    start();
    EXPECT_EXIT(add_event(1, 0x01), ExitedWithCode(8), "") << "maxpulse that is not a number is 0";
}

// The control queued by set_control is consumed by the next add_event, which gets opcode 74 and
// argument 32; the event after it has opcode 1 and argument 0 again.
TEST_F(SeqlibTest, PendingControlLandsOnTheNextEventOnly)
{
    start();
    add_event(5, set_control(74, 32));
    add_event(5, 0);
    EXPECT_EQ(74u, event(256).opcode);
    EXPECT_EQ(32u, event(256).argument);
    EXPECT_EQ(1u, event(258).opcode);
    EXPECT_EQ(0u, event(258).argument);
}

// A queued phase control plus a set_control makes two pending controls for one event, which
// add_event refuses with code 3.
TEST_F(SeqlibTest, TwoControlsForOneEventIsError3)
{
    start();
    phase_control(1, 1);
    set_control(74, 0);
    EXPECT_EXIT(add_event(5, 0), ExitedWithCode(3), "");
}

// reference_cell stays -1 until an event gates the line mapped as RF1, then holds that event's
// cell plus 2: 260 gives 262, and the later RF1 event leaves it there. With RF1=2, bit 0x02 is
// that line, so 0x42 at cell 258 gives 260.
TEST_F(SeqlibTest, ReferenceCellFollowsTheFirstRf1Pulse)
{
    start();
    add_event(10, 0x20);
    add_event(10, 0x02);  // RF line 2: not the reference
    EXPECT_EQ(-1, seq_events.reference_cell);
    add_event(10, 0x21);  // cell 260
    add_event(10, 0x21);
    EXPECT_EQ(262, seq_events.reference_cell);

    config("[sequence]\nRF1=2\n");
    start();
    add_event(10, 0x01);
    add_event(10, 0x42);
    EXPECT_EQ(260, seq_events.reference_cell);
}

// kMaxEvents events fill cells up to kLastEventCell without writing the format marker; one more
// add_event, or an acquire, exits with code 23.
TEST_F(SeqlibTest, SixHundredFortyEventsFitAndTheNextIsError23)
{
    start();
    for (int k = 0; k < binfile::kMaxEvents; ++k) add_event(1, 0);
    EXPECT_EQ(binfile::kLastEventCell, seq_events.cell);
    EXPECT_EQ(0u, word(binfile::word::kFormatMarker));
    EXPECT_EXIT(add_event(1, 0), ExitedWithCode(23), "");
    EXPECT_EXIT(acquire(0), ExitedWithCode(23), "");
}

// The tick field is a signed 32-bit count: 21474836.47 us × 100 = 2147483647 fits, while one more
// hundredth, or 1e300, exits with code 24.
TEST_F(SeqlibTest, DurationBeyondTheTickFieldIsError24)
{
    start();
    add_event(21474836.47, 0);
    EXPECT_EQ(2147483647, event(256).ticks);
    EXPECT_EXIT(add_event(21474836.48, 0), ExitedWithCode(24), "");
    EXPECT_EXIT(add_event(1e300, 0), ExitedWithCode(24), "");
}

class FourChannelTest : public SeqlibTest {
protected:
    void SetUp() override
    {
        SeqlibTest::SetUp();
        config("[Hardware]\nType=3\n"
               "[Chan1]\nTX=5\nRec=2\n"
               "[Chan2]\nTX=2\nRec=3\nMixLine=6\nMixAmp=300\nMixFreq=3.5\n"
               "[Chan3]\nTX=10\n");
        start();
    }
};

TEST_F(FourChannelTest, ControlWordGoesToTheEnabledChannelsLines)
{
    EXPECT_EQ(0x1000000u | 0x10u, translate_control_word(0x31)) << "channel 1 only (default mask)";
    // Mask 0x7 shifted by 16 enables channels 1 to 3, so the gate reaches the lines of all three.
    set_channels(0x7 << 16, 1);
    // Gate: line 5 -> bit 24, line 2 -> bit 1, line 10 -> bit 29; enable: only line 2 -> 0x40.
    EXPECT_EQ(0x1000000u | 0x2u | 0x20000000u | 0x40u, translate_control_word(0x21));
    EXPECT_EQ(0x10000u | 0x4u, translate_control_word(0x10004)) << "other bits pass unchanged";

    // add_event stores the translated word, 0x1000000 | 0x2 | 0x20000000 | 0x40 = 0x21000042.
    add_event(10, 0x21);
    EXPECT_EQ(0x21000042u, event(256).control);
    EXPECT_EQ(-1, seq_events.reference_cell) << "the translated word no longer gates line RF1";
}

// A receiver phase control splits the 20 us event, 2000 ticks, into four events with opcodes 17,
// 118, 216 and 222: three of 50 ticks and one of 1850, keeping the total at 2000.
TEST_F(FourChannelTest, ReceiverPhaseBecomesFourEvents)
{
    add_event(20, 0 + phase_control(PHASE_RECEIVER, 5));
    const int opcodes[] = {17, 118, 216, 222};
    const int ticks[] = {50, 50, 50, 1850};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<uint32_t>(opcodes[i]), event(256 + 2 * i).opcode) << i;
        EXPECT_EQ(ticks[i], event(256 + 2 * i).ticks) << i;
    }
    add_event(5, 0);
    EXPECT_EQ(1u, event(264).opcode) << "the expansion applies to one event";
    EXPECT_EQ(500, event(264).ticks);
}
