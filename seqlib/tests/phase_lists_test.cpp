// Packing of the phase lists and the controls that use them.
#include "seqlib_fixture.h"

using ::testing::ExitedWithCode;

// Each step is a digit 0 to 3 packed into two bits, step i at bit 2i of the list's low word 478 +
// 2 * list, so "0213" gives 0 | 2<<2 | 1<<4 | 3<<6 = 0xD8; a character that is not a digit, like
// the x in "3x3", packs as 0 but still counts towards the length, and an empty list has length 0.
TEST_F(SeqlibTest, PhaseListsArePackedTwoBitsAStep)
{
    start();
    struct Case {
        int list;
        const char *steps;
        uint32_t low;
        int length;
    };
    for (const Case &c : {Case{1, "0213", 0xD8, 4}, Case{2, "2031", 0x72, 4}, Case{3, "1100", 0x05, 4},
                          Case{4, "0", 0, 1}, Case{5, "3x3", 0x33, 3}, Case{6, "", 0, 0}}) {
        set_phase_list(c.list, c.steps);
        EXPECT_EQ(c.low, word(478 + 2 * c.list)) << c.steps;
        EXPECT_EQ(0u, word(479 + 2 * c.list)) << c.steps;
        EXPECT_EQ(c.length, seq_phase_lists[c.list].length) << c.steps;
    }
}

TEST_F(SeqlibTest, StepsBeyondSixteenGoToTheHighWord)
{
    start();
    set_phase_list(1, "00000000000000001230");
    EXPECT_EQ(0u, word(480));
    EXPECT_EQ(0x39u, word(481));  // steps 16 to 19: 1, 2, 3, 0
    // Thirty-two 3s, the longest list, set every bit of both of the list's words.
    set_phase_list(6, "33333333333333333333333333333333");
    EXPECT_EQ(0xFFFFFFFFu, word(490));
    EXPECT_EQ(0xFFFFFFFFu, word(491));
}

TEST_F(SeqlibTest, ListTooLongOrNumberOutOfRangeIsError13)
{
    start();
    // Thirty-three steps are one more than a list holds, and lists are numbered 1 to 6.
    EXPECT_EXIT(set_phase_list(1, std::string(33, '1').c_str()), ExitedWithCode(13), "");
    EXPECT_EXIT(set_phase_list(0, "0213"), ExitedWithCode(13), "");
    EXPECT_EXIT(set_phase_list(7, "0213"), ExitedWithCode(13), "");
    EXPECT_EXIT(phase_control(PHASE_RECEIVER, 0), ExitedWithCode(13), "");
    EXPECT_EXIT(phase_control(1, 7), ExitedWithCode(13), "");
    EXPECT_EXIT(phase_advance(-1), ExitedWithCode(13), "");
}

TEST_F(SeqlibTest, PhaseControlOpcodes)
{
    start();
    struct Case {
        uint32_t mask;
        int list;
        uint32_t opcode;
        uint32_t argument;
    };
    const Case cases[] = {{PHASE_RECEIVER, 1, 12, 0},
                          {PHASE_RECEIVER, 4, 15, 0},
                          {PHASE_RECEIVER, 5, 17, 0},
                          {PHASE_RECEIVER, 6, 18, 0},
                          {0x1, 1, 58, 1},
                          {0x6, 6, 63, 6}};
    int cell = 256;
    // Each add_event takes two cells from 256, so the cases land at 256, 258 and so on, one opcode
    // and argument pair per mask and list.
    for (const Case &c : cases) {
        add_event(5, 0 + phase_control(c.mask, c.list));
        EXPECT_EQ(c.opcode, event(cell).opcode) << c.list;
        EXPECT_EQ(c.argument, event(cell).argument) << c.list;
        cell += 2;
    }
    add_event(5, 0 + phase_control_tx(PHASE_RECEIVER, 2));
    EXPECT_EQ(59u, event(cell).opcode) << "the transmitter variant never means the receiver";
    add_event(5, 0 + phase_advance(3));
    EXPECT_EQ(110u, event(cell + 2).opcode);
    EXPECT_FALSE(seq_phase_lists[3].used) << "stepping a list does not use it";
}
