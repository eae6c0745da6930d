/* The event table as read from compiled programs: cells, durations, control lines, opcodes, loops
 * and how deep in loops each event lies. */
#include "binfile/program.h"
#include "sample_programs.h"

#include <gtest/gtest.h>

using namespace binfile;
using namespace binfile_test;

namespace {

// Maps a cell number to its position in the events vector through the table's own index; the
// checked at() throws std::out_of_range rather than reading past the end.
const Event &at_cell(const EventTable &table, int cell)
{
    return table.events.at(table.index_of_cell(cell));
}

}  // namespace

TEST(EventTable, SinglePulseProgramEvents)
{
    const EventTable table = load_program(fid_like().bytes()).table;
    // Cells step by two from 256, so 37 events end at 256 + 2 × 36 = 328, the last-event marker.
    ASSERT_EQ(table.events.size(), 37u);
    EXPECT_EQ(table.events.front().cell, 256);
    EXPECT_EQ(table.events.back().cell, 328);
    EXPECT_EQ(table.events.back().op.kind, OpKind::LastEvent);

    const Event &enable = at_cell(table, 274);
    EXPECT_EQ(enable.op.kind, OpKind::TransmitterPhase);
    EXPECT_EQ(enable.op.index, 1);
    EXPECT_EQ(enable.argument, 1u);
    EXPECT_EQ(control_line_names(enable.lines), std::vector<std::string>{"TX enable 1"});
    EXPECT_EQ(control_line_names(at_cell(table, 276).lines),
              (std::vector<std::string>{"RF gate 1", "TX enable 1"}));
    // At 100 ticks per microsecond on type 4, 1000 ticks is a 10 us pulse.
    EXPECT_EQ(at_cell(table, 276).ticks, 1000);
    EXPECT_EQ(control_line_names(at_cell(table, 280).lines), std::vector<std::string>{"receiver gate"});
    EXPECT_EQ(at_cell(table, 280).ticks, 1033250);  // (92.5 + 10240) us, truncated to ticks
    EXPECT_EQ(at_cell(table, 278).op.name, "receiver phase, list 1");
    EXPECT_EQ(at_cell(table, 282).op.name, "step list 1");
    EXPECT_EQ(at_cell(table, 288).op.kind, OpKind::ListLength);
    // The list-length event carries the length minus one (3 for "0213"), yet list_length holds the
    // full 4 and is indexed by list number, not from zero.
    EXPECT_EQ(table.list_length[1], 4);
    // Depth counts the loops around a cell: the scan loop opens at trigger cell 264 and its body
    // reaches 290, so 262 and 292 lie outside at depth 0.
    EXPECT_EQ(at_cell(table, 262).depth, 0);
    EXPECT_EQ(at_cell(table, 264).depth, 1);
    EXPECT_EQ(at_cell(table, 290).depth, 1);
    EXPECT_EQ(at_cell(table, 292).depth, 0);
}

TEST(EventTable, LoopsAndTheirDepth)
{
    const EventTable table = load_program(cpmg_like().bytes()).table;
    ASSERT_EQ(table.loops.size(), 2u);
    // In this table the inner counted loop (282 to 292) comes before the scan loop that encloses
    // it (264 to 310).
    EXPECT_EQ(table.loops[0].kind, LoopKind::Counted);
    EXPECT_EQ(table.loops[0].start_cell, 282);
    EXPECT_EQ(table.loops[0].end_cell, 292);
    EXPECT_EQ(table.loops[0].count, 8);
    EXPECT_EQ(table.loops[1].kind, LoopKind::Scan);
    EXPECT_EQ(table.loops[1].start_cell, 264);
    EXPECT_EQ(table.loops[1].end_cell, 310);
    EXPECT_EQ(table.loops[1].count, 8);  // NS
    EXPECT_EQ(at_cell(table, 280).depth, 1);
    // Cells 282 to 292 sit inside both loops, so their depth is 2; 294 is back in the scan loop
    // alone.
    EXPECT_EQ(at_cell(table, 282).depth, 2);
    EXPECT_EQ(at_cell(table, 292).depth, 2);
    EXPECT_EQ(at_cell(table, 294).depth, 1);
}

TEST(EventTable, PlaybackEventsLastTheirRows)
{
    const EventTable table = load_program(gradient_like().bytes()).table;
    const Event &playback = at_cell(table, 286);
    EXPECT_TRUE(playback.lines.gradient_playback);
    EXPECT_EQ(playback.playback_rows, 32);
    EXPECT_EQ(playback.ticks, 593);  // (200 - 0.5 - 9.5) us x 100 / 32 rows, truncated
    // Total time is rows times ticks per row: 32 × 593 = 18976 ticks.
    EXPECT_EQ(playback.total_ticks(), 32 * 593);
    EXPECT_EQ(at_cell(table, 280).op.name, "gradient amplitude X");
    // The argument is read as signed, so a negative amplitude keeps its sign.
    EXPECT_EQ(at_cell(table, 280).signed_argument(), kG1);
}

TEST(EventTable, ControlLinesOfMixerAndFourChannelHardware)
{
    // Bit 3 with the receiver gate is the mixer on line 4, not an RF pulse.
    const ControlLines acquisition = decode_control(24, 4);
    EXPECT_EQ(acquisition.rf_gates, 0u);
    EXPECT_EQ(control_line_names(acquisition), (std::vector<std::string>{"receiver gate", "mixer (line 4)"}));
    EXPECT_EQ(decode_control(8, 4).rf_gates, 8u);
    // Type 3 gates of transmitter lines 5 to 10 lie in bits 24 to 29; elsewhere they are plain bits.
    EXPECT_EQ(control_line_names(decode_control(0x1000000 | 0x20000000, 3)),
              (std::vector<std::string>{"RF gate 5", "RF gate 10"}));
    // On type 4, bit 24 has no name and is shown as the raw hex mask.
    EXPECT_EQ(control_line_names(decode_control(0x1000000, 4)), std::vector<std::string>{"bits 0x1000000"});
    EXPECT_EQ(control_line_names(decode_control(0x10000 | 0x1 | 0x20, 4)),
              (std::vector<std::string>{"RF gate 1", "TX enable 1", "shaped-pulse playback"}));
}
