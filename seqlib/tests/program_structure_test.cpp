// Prologue, loops, points per scan, the scan-loop end and the epilogues.
#include "seqlib_fixture.h"

using ::testing::ExitedWithCode;

namespace {

// An echo train: `echoes` acquisitions of `points` points in a loop.
void echo_train(int echoes, int points)
{
    set_data_points(points);
    seq_begin(1);
    // loop_begin returns the id that loop_end takes, and the value of loop_end is passed with the
    // closing event.
    const int id = loop_begin(echoes);
    add_event(10, 0);
    acquire(0);
    add_event(10, loop_end(id));
}

}  // namespace

TEST_F(SeqlibTest, PrologueAndNoZeroing)
{
    for (const char *mode : {"", "nz"}) {
        start("", mode);
        set_static_output(2, 7);
        seq_begin(8);
        // Only the third prologue event depends on the mode: opcode 44 normally, 1 with "nz".
        // Ticks run at 100 a microsecond, so 2500000 ticks are 25000 µs.
        const uint32_t opcodes[] = {66, 81, mode[0] ? 1u : 44u, 153, 178, 1, 65, 103, 104};
        const int32_t ticks[] = {2500000, 400, 5000000, 1000, 10000, 100, 250000, 5000, 5000};
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(opcodes[i], event(256 + 2 * i).opcode) << mode << " " << i;
            EXPECT_EQ(ticks[i], event(256 + 2 * i).ticks) << mode << " " << i;
        }
        // set_static_output(2, 7) puts the 7 into the argument of the fourth prologue event, at
        // cell 262.
        EXPECT_EQ(7u, event(262).argument);
        // The trigger and the scan start both sit at cell 266, the sixth prologue event.
        EXPECT_EQ(266, seq_structure.trigger_cell);
        EXPECT_EQ(266, seq_structure.scan_start_cell);
    }
}

TEST_F(SeqlibTest, PointsPerScanDecideDividerAndAccumulation)
{
    struct Case {
        int echoes;
        int points;
        int64_t a;
        int d;
        bool accumulate;
    };
    // Points per scan are echoes times points, as 64 × 128 = 8192, and 32 when a loop of count 0
    // leaves no acquisition; 65 × 128 = 8320 is past 8192 and accumulates with divider 8, while
    // 2072 points keep divider 1 and 2073 raise it to 2.
    for (const Case &c :
         {Case{1, 1024, 1024, 1, false}, Case{64, 128, 8192, 4, false}, Case{65, 128, 8320, 8, true},
          Case{1, 4096, 4096, 2, false}, Case{1, 2072, 2072, 1, false}, Case{1, 2073, 2073, 2, false},
          Case{0, 128, 32, 1, false}}) {
        start();
        required_settings();
        echo_train(c.echoes, c.points);
        seq_end(50000, 0);
        EXPECT_EQ(c.a, seq_scan.points_per_scan) << c.echoes << "x" << c.points;
        // Word 88 mirrors the points per scan, and word 101 mirrors the accumulate flag.
        EXPECT_EQ(static_cast<uint32_t>(c.a), word(88));
        EXPECT_EQ(static_cast<uint32_t>(c.d), word(binfile::word::kTransferDivider));
        EXPECT_EQ(c.accumulate, seq_scan.accumulate);
        EXPECT_EQ(c.accumulate ? 1u : 0u, word(101));
    }
}

TEST_F(SeqlibTest, NoAcquisitionGives32PointsPerScan)
{
    start();
    seq_begin(1);
    add_event(10, 0);
    EXPECT_EQ(32, count_scan_points(seq_acq.data_points));
}

TEST_F(SeqlibTest, NestedLoopsMultiplyTheirAcquisitions)
{
    start();
    set_data_points(10);
    seq_begin(1);
    acquire(0);
    const int outer = loop_begin(3);
    const int inner = loop_begin(4);
    acquire(0);
    add_event(1, loop_end(inner));
    acquire(0);
    add_event(1, loop_end(outer));
    // One acquisition before the loops, then per outer pass four inner ones plus one: (1 + 3 × (4
    // + 1)) × 10 = 160 points.
    EXPECT_EQ((1 + 3 * (4 + 1)) * 10, count_scan_points(seq_acq.data_points));
}

TEST_F(SeqlibTest, LoopEndOpcodesBySlot)
{
    start();
    seq_begin(1);
    const int counts[] = {2, 3, 4, 5, 6};
    const uint32_t opcodes[] = {4, 8, 16, 191, 192};
    int ids[5];
    int first_cells[5];
    for (int i = 0; i < 5; ++i) {
        // The next free cell, which is where the loop's jump back lands.
        first_cells[i] = seq_events.cell + 2;
        ids[i] = loop_begin(counts[i]);
        add_event(1, 0);
    }
    EXPECT_EQ(0u, word(binfile::word::kLongLoopMark));
    // Loops close innermost first; slots 1 to 5 give opcodes 4, 8, 16, 191 and 192, and the
    // argument points back to the loop's first cell.
    for (int i = 4; i >= 0; --i) {
        add_event(1, loop_end(ids[i]));
        EXPECT_EQ(opcodes[i], event(seq_events.cell).opcode) << i;
        EXPECT_EQ(static_cast<uint32_t>(first_cells[i]), event(seq_events.cell).argument) << i;
    }
    // The long-loop mark reads 12000 only once the loops are closed.
    EXPECT_EQ(12000u, word(binfile::word::kLongLoopMark));
    required_settings();
    seq_end(50000, 0);
    // Words 30 to 32 and 106 to 107 hold each slot's count minus one: counts 2, 3 and 4 give 1, 2
    // and 3, and counts 5 and 6 give 4 and 5.
    EXPECT_EQ(1u, word(30));
    EXPECT_EQ(2u, word(31));
    EXPECT_EQ(3u, word(32));
    EXPECT_EQ(0u, word(33)) << "the epilogue's slot is not used without accumulation";
    EXPECT_EQ(4u, word(106));
    EXPECT_EQ(5u, word(107));
}

TEST_F(SeqlibTest, LoopOfCountOneHasNoLoopInstruction)
{
    start();
    seq_begin(1);
    const int id = loop_begin(1);
    add_event(1, 0);
    add_event(2, loop_end(id));
    // The closing event stays a plain opcode-1 event with argument 0.
    EXPECT_EQ(1u, event(seq_events.cell).opcode);
    EXPECT_EQ(0u, event(seq_events.cell).argument);
}

TEST_F(SeqlibTest, LoopOfCountZeroDropsItsBodyAndItsAcquisition)
{
    start();
    set_data_points(16);
    set_receiver_channel(2);
    seq_begin(1);
    const int body = seq_events.cell + 2;
    const int id = loop_begin(0);
    add_event(5, 0x21);
    acquire(0);
    add_event(7, 0x20 + loop_end(id));
    // The body and its acquisition are removed, and the closing event takes the body's first cell
    // as a plain 7 µs event: 700 ticks with control 0.
    EXPECT_EQ(body, seq_events.cell);
    EXPECT_EQ(0u, event(body).control);
    EXPECT_EQ(1u, event(body).opcode);
    EXPECT_EQ(700, event(body).ticks);
    EXPECT_EQ(0, seq_scan.acquisitions) << "the dropped acquisition is forgotten";

    add_event(10, set_control(74, 32));  // lands where the dropped acquisition was
    required_settings();
    seq_end(50000, 0);
    EXPECT_EQ(74u, event(body + 2).opcode);
    EXPECT_EQ(32u, event(body + 2).argument) << "seq_end must not shift an unrelated argument";
    EXPECT_EQ(32u, word(88)) << "no acquisition counts";
}

TEST_F(SeqlibTest, LoopErrors)
{
    start();
    seq_begin(1);
    EXPECT_EXIT(loop_end(0), ExitedWithCode(1), "") << "no loop opened";
    EXPECT_EXIT(loop_end(-1), ExitedWithCode(1), "");
    for (int i = 0; i < MAX_OPEN_LOOPS; ++i) loop_begin(2);
    // Opening more than MAX_OPEN_LOOPS loops is error 25; an id beyond the open loops is error 1.
    EXPECT_EXIT(loop_begin(2), ExitedWithCode(25), "");
    EXPECT_EXIT(loop_end(5), ExitedWithCode(1), "");
}

TEST_F(SeqlibTest, StructureListHoldsAHundredEntries)
{
    start();
    seq_begin(1);
    const int id = loop_begin(2);  // entry 1
    // The loop_begin entry and 99 loop_end calls fill the 100 entries, so a 101st entry is error
    // 26.
    for (int i = 0; i < 99; ++i) add_event(1, loop_end(id));
    EXPECT_EQ(100, seq_scan.structure_count);
    EXPECT_EXIT(loop_end(id), ExitedWithCode(26), "");
}

TEST_F(SeqlibTest, ScanLoopEndSubtractsTheFrameAndTheListLengths)
{
    start();
    required_settings();
    set_phase_list(1, "0213");
    set_phase_list(2, "02");
    set_phase_list(3, "0000");  // defined, never used
    seq_begin(4);
    add_event(10, 0 + phase_control(1, 1));
    add_event(10, 0 + phase_control(PHASE_RECEIVER, 2));
    seq_end(50000, 0);
    // 260+: prologue to 270, events 272 and 274, set-up 276 and 278, lengths 280 and 282.
    EXPECT_EQ(67u, event(280).opcode);
    // List 1 has four steps and gets opcode 67 with argument 3; list 2 has two steps and gets
    // opcode 68 with argument 1. Each argument is the length minus one, and list 3, never used,
    // gets no entry.
    EXPECT_EQ(3u, event(280).argument);
    EXPECT_EQ(68u, event(282).opcode);
    EXPECT_EQ(1u, event(282).argument);
    EXPECT_EQ(2u, event(284).opcode);
    // Opcode 2 jumps back to cell 264 and lasts the 50000 µs repetition minus 27671 µs, at 100
    // ticks a microsecond.
    EXPECT_EQ(264u, event(284).argument);
    EXPECT_EQ((50000 - 27671) * 100, event(284).ticks);
    EXPECT_EQ(4u, word(binfile::word::kScans));
}

TEST_F(SeqlibTest, ScanLoopEndShorterThanTwoTenthsIsError2)
{
    start();
    seq_begin(1);
    // This check comes before the settings check: 27651.1 µs exits with 2 even though no settings
    // were made, while 27651.2 passes once they are.
    EXPECT_EXIT(seq_end(27651.1, 0), ExitedWithCode(2), "");
    required_settings();
    seq_end(27651.2, 0);
}

TEST_F(SeqlibTest, AccumulateEpilogue)
{
    start();
    required_settings();
    echo_train(65, 128);  // A = 8320
    // The acquisition is the loop's second-last event, just before the closing one.
    const int acq_cell = seq_events.cell - 2;
    seq_end(50000, 0);
    const int idle = seq_events.cell - 12;  // 50000-microsecond event after the scans
    EXPECT_EQ(5000000, event(idle).ticks);
    EXPECT_EQ(103u, event(idle + 2).opcode);
    EXPECT_EQ(100000, event(idle + 2).ticks);
    EXPECT_EQ(0x20000u, event(idle + 4).opcode);
    EXPECT_EQ(0x4000u | 0x80001u, event(idle + 4).argument);
    EXPECT_EQ(122u, event(idle + 6).opcode);
    EXPECT_EQ(2072u, event(idle + 6).argument);
    // The epilogue's jumps point back into it: opcode 32 to the transfer at idle + 4, and opcode
    // 28 to the idle event.
    EXPECT_EQ(32u, event(idle + 8).opcode);
    EXPECT_EQ(static_cast<uint32_t>(idle + 4), event(idle + 8).argument);
    EXPECT_EQ(28u, event(idle + 10).opcode);
    EXPECT_EQ(static_cast<uint32_t>(idle), event(idle + 10).argument);
    EXPECT_EQ(0x4000u, event(idle + 12).opcode);
    // Word 33, which is left unused without accumulation, now holds 126.
    EXPECT_EQ(126u, word(33));
    EXPECT_EQ(20u, event(acq_cell).argument) << "accumulate flag in the acquisition argument";
}

TEST_F(SeqlibTest, FourChannelEpilogue)
{
    config("[Hardware]\nType=3\n[Chan1]\nRec=1\n[Chan2]\nRec=2\n[Chan3]\nRec=3\n[Chan4]\nRec=4\n");
    start();
    required_settings();
    set_channels(0x7 << 16, 1);
    set_data_points(64);
    seq_begin(1);
    acquire(0);
    const int acq_cell = seq_events.cell;
    seq_end(50000, 0);
    // Each channel's Rec number sits in its own byte, channel 1 lowest: 0x04030201.
    EXPECT_EQ(0x04030201u, word(binfile::word::kChannelMask));
    EXPECT_EQ(0x040404u, event(acq_cell).argument) << "one 4 per enabled channel";
    EXPECT_EQ(3u, word(binfile::word::kHardwareType));

    int cell = acq_cell + 2 + 2 + 2 + 2 + 2;  // set-up, transfer, list lengths none, scan end, idle
    EXPECT_EQ(5000000, event(cell - 2).ticks) << "the idle event";
    const int setup = cell;
    EXPECT_EQ(103u, event(setup).opcode);
    EXPECT_EQ(100000, event(setup).ticks);
    for (int i = 0; i < 4; ++i) {
        cell += 2;
        EXPECT_EQ(0x20000u, event(cell).opcode) << i;
        // Each of the four transfers sets its own bit, 0x4000 shifted by the channel index, plus
        // bit 1; it lasts 50000 µs and is followed by a 1 µs event.
        EXPECT_EQ((0x4000u << i) | 1u, event(cell).argument) << i;
        EXPECT_EQ(5000000, event(cell).ticks) << i;
        cell += 2;
        EXPECT_EQ(1u, event(cell).opcode) << i;
        EXPECT_EQ(100, event(cell).ticks) << i;
    }
    EXPECT_EQ(122u, event(cell + 2).opcode);
    EXPECT_EQ(32u, event(cell + 4).opcode);
    EXPECT_EQ(static_cast<uint32_t>(setup + 2), event(cell + 4).argument);
    EXPECT_EQ(126u, word(33));
}

TEST_F(SeqlibTest, FourChannelReceiverPacking)
{
    config("[Hardware]\nType=3\n[Chan1]\nRec=1\n[Chan2]\nRec=2\n[Chan3]\nRec=3\n[Chan4]\nRec=4\n");
    struct Case {
        int mask;
        uint32_t packed;
    };
    for (const Case &c :
         {Case{0x1, 0x01}, Case{0x2, 0x0200}, Case{0x4, 0x04030000}, Case{0x8, 0}, Case{0, 0x01}}) {
        start();
        required_settings();
        set_channels(c.mask << 16, 1);
        seq_begin(1);
        seq_end(50000, 0);
        EXPECT_EQ(c.packed, word(binfile::word::kChannelMask)) << c.mask;
    }
}

TEST_F(SeqlibTest, TriggerWordIsYesInAnyCase)
{
    start();
    // Only "yes", in any letter case, sets the trigger; any other text, the empty one included,
    // clears it.
    for (const char *text : {"yes", "YES", "Yes"}) {
        set_trigger(text);
        EXPECT_TRUE(seq_structure.trigger) << text;
    }
    for (const char *text : {"no", "", "yes!", "y"}) {
        set_trigger(text);
        EXPECT_FALSE(seq_structure.trigger) << text;
    }
}
