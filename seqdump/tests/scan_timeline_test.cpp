/* The timeline of one pass: pulse centres, acquisition windows, loop expansion, phase stepping and
 * gradient pulses, checked against the timing the sample programs were laid out with. */
#include "seqdump/program_dump.h"
#include "sample_programs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace seqdump;
using namespace binfile_test;

namespace {

// The prologue after the trigger point: trigger 1, 2500, 50, 50 us.
constexpr double kAfterTrigger = 2601;
// Half a tick at 100 ticks per us: the largest rounding a duration can carry.
constexpr double kTick = 0.01;

}  // namespace

// Expected times are rebuilt from the layout constants in sample_programs.h. Cells 264 to 290
// bound the scan loop of the fid sample.
TEST(ScanTimeline, SinglePulseTimeline)
{
    const ScanTimeline scan = dump_program(fid_like().bytes(), "fid.bin").scan;
    EXPECT_EQ(scan.start_cell, 264);
    EXPECT_EQ(scan.end_cell, 290);
    ASSERT_EQ(scan.rf_pulses.size(), 1u);
    const RfPulse &pulse = scan.rf_pulses[0];
    // The pulse starts after the prologue, kFidRdUs and the enable lead kTxe, and that lead is
    // read back as enable_lead_us.
    const double pulse_start = kAfterTrigger + kFidRdUs + kTxe;
    EXPECT_DOUBLE_EQ(pulse.start_us, pulse_start);
    EXPECT_DOUBLE_EQ(pulse.centre_us, pulse_start + kP90 / 2);
    EXPECT_DOUBLE_EQ(pulse.duration_us, kP90);
    EXPECT_DOUBLE_EQ(pulse.enable_lead_us, kTxe);
    EXPECT_EQ(pulse.line, 1);
    EXPECT_EQ(pulse.phase, 0);
    EXPECT_EQ(pulse.phase_list, 1);

    ASSERT_EQ(scan.acquisitions.size(), 1u);
    const Acquisition &acq = scan.acquisitions[0];
    const double aq = kFidSi * kDwell;
    // The acquisition starts kDead after the pulse ends. Its event holds kLead before the data,
    // and the centre is the middle of the aq microseconds of data.
    EXPECT_DOUBLE_EQ(acq.start_us, pulse.end_us + kDead);
    EXPECT_DOUBLE_EQ(acq.duration_us, kLead + aq);
    EXPECT_DOUBLE_EQ(acq.lead_us, kLead);
    EXPECT_DOUBLE_EQ(acq.data_start_us, acq.start_us + kLead);
    EXPECT_DOUBLE_EQ(acq.centre_us, acq.start_us + kLead + aq / 2);
    EXPECT_EQ(acq.receiver_phase, 0);
    EXPECT_EQ(acq.channel, 1);
    EXPECT_FALSE(acq.accumulate);

    // Everything up to and including the scan-loop end event.
    const double total =
        kAfterTrigger + kFidRdUs + kTxe + kP90 + kDead + kLead + aq + 10 + 50 + 25000 + 10 + 22339;
    EXPECT_DOUBLE_EQ(scan.total_us, total);
    // total_ticks must equal total_us at the sample's 100 ticks per microsecond.
    EXPECT_EQ(scan.total_ticks, static_cast<int64_t>(total * 100));
    EXPECT_EQ(scan.steps.size(), 14u);
    EXPECT_TRUE(scan.gradient_pulses.empty());
}

TEST(ScanTimeline, PassesStepThePhaseLists)
{
    const auto bytes = fid_like().bytes();
    const std::string cycle = "0213";
    for (int pass = 1; pass <= 6; ++pass) {
        const ScanTimeline scan = dump_program(bytes, "fid.bin", pass).scan;
        // List "0213" steps once per pass and wraps after four entries: pass 5 uses index 0,
        // giving 0, and pass 6 uses index 1, giving 2. The RF and receiver phases follow the same
        // cycle.
        const int expected = cycle[static_cast<std::size_t>((pass - 1) % 4)] - '0';
        EXPECT_EQ(scan.pass, pass);
        EXPECT_EQ(scan.rf_pulses.at(0).phase, expected) << "pass " << pass;
        EXPECT_EQ(scan.acquisitions.at(0).receiver_phase, expected) << "pass " << pass;
    }
}

TEST(ScanTimeline, SlowerClockGivesTheSameMicroseconds)
{
    const ScanTimeline fast = dump_program(fid_like(4).bytes(), "fid.bin").scan;
    const ScanTimeline slow = dump_program(fid_like(2).bytes(), "fid.bin").scan;
    // At 40 ticks per microsecond one tick is 0.025 us, which is the tolerance allowed for the
    // acquisition centre.
    EXPECT_EQ(slow.clock, 40);
    EXPECT_DOUBLE_EQ(slow.rf_pulses.at(0).centre_us, fast.rf_pulses.at(0).centre_us);
    EXPECT_NEAR(slow.acquisitions.at(0).centre_us, fast.acquisitions.at(0).centre_us, 0.025);
}

TEST(ScanTimeline, EchoTrainExpandsTheLoopWithEchoesOnTheirCentres)
{
    const ScanTimeline scan = dump_program(cpmg_like().bytes(), "cpmg.bin").scan;
    ASSERT_EQ(scan.rf_pulses.size(), 1u + kEchoes);
    ASSERT_EQ(scan.acquisitions.size(), static_cast<std::size_t>(kEchoes));
    const auto &p = scan.rf_pulses;
    // Centre spacings are checked to within kTick of rounding: tau from the first pulse to the
    // first refocus, tau from each refocus to its echo, and 2 tau between refocusing pulses.
    EXPECT_NEAR(p[1].centre_us - p[0].centre_us, kTau, kTick);
    for (int k = 0; k < kEchoes; ++k) {
        const RfPulse &refocus = p[static_cast<std::size_t>(k + 1)];
        const Acquisition &echo = scan.acquisitions[static_cast<std::size_t>(k)];
        EXPECT_DOUBLE_EQ(refocus.duration_us, 2 * kP90);
        EXPECT_NEAR(echo.centre_us - refocus.centre_us, kTau, kTick) << "echo " << k + 1;
        // The last refocusing pulse has no following pulse, so the checks against its neighbour
        // are skipped.
        if (k + 2 < static_cast<int>(p.size())) {
            EXPECT_NEAR(p[static_cast<std::size_t>(k + 2)].centre_us - refocus.centre_us, 2 * kTau, kTick);
            EXPECT_NEAR(p[static_cast<std::size_t>(k + 2)].centre_us - echo.centre_us, kTau, kTick);
        }
        // Each pulse inside the loop records that loop's start cell, its 1-based pass and the loop
        // count.
        ASSERT_EQ(refocus.loops.size(), 1u);
        EXPECT_EQ(refocus.loops[0].start_cell, 282);
        EXPECT_EQ(refocus.loops[0].pass, k + 1);
        EXPECT_EQ(refocus.loops[0].count, kEchoes);
        EXPECT_EQ(echo.loops.at(0).pass, k + 1);
        EXPECT_EQ(refocus.phase, 1);  // list 2 "1122", first entry
        EXPECT_EQ(refocus.phase_list, 2);
        EXPECT_EQ(echo.receiver_phase, 0);
    }
    EXPECT_TRUE(p[0].loops.empty());

    // Third pass: list 1 "0213" and list 3 "0213" at their third entry, list 2 "1122" too.
    const ScanTimeline third = dump_program(cpmg_like().bytes(), "cpmg.bin", 3).scan;
    // On the third pass each list is at index 2: "0213" gives 1 and "1122" gives 2.
    EXPECT_EQ(third.rf_pulses[0].phase, 1);
    EXPECT_EQ(third.rf_pulses[1].phase, 2);
    EXPECT_EQ(third.acquisitions[0].receiver_phase, 1);
}

TEST(ScanTimeline, LoopCountDecidesTheNumberOfEchoes)
{
    for (int echoes : {1, 2, 64}) {
        const ScanTimeline scan = dump_program(cpmg_like(echoes).bytes(), "cpmg.bin").scan;
        EXPECT_EQ(scan.acquisitions.size(), static_cast<std::size_t>(echoes));
        EXPECT_EQ(scan.rf_pulses.size(), static_cast<std::size_t>(echoes + 1));
        // With one echo the first and last acquisitions coincide, and the expected distance is 0.
        EXPECT_NEAR(scan.acquisitions.back().centre_us - scan.acquisitions.front().centre_us,
                    2 * kTau * (echoes - 1), kTick);
    }
}

TEST(ScanTimeline, NestedLoopsRunInnerPassesForEveryOuterPass)
{
    ProgramBuilder b;
    b.settings(1, 0, 16, 10);
    b.prologue();
    const int outer = b.loop_begin();
    b.event(10, 0x21);  // pulse A, 10 us
    b.event(100, 0);
    const int inner = b.loop_begin();
    b.event(20, 0x21);  // pulse B, 20 us
    b.event(100, 0, b.loop_opcode(1), static_cast<uint32_t>(inner));
    b.event(100, 0, b.loop_opcode(0), static_cast<uint32_t>(outer));
    // Loop 0 runs 3 times and loop 1 runs twice per outer pass, so the order is one A and two Bs,
    // three times over.
    b.loop_count(0, 3);
    b.loop_count(1, 2);
    b.scan_loop_end(32);
    b.epilogue();
    const ScanTimeline scan = dump_program(b.bytes(), "nested.bin").scan;
    std::string order;
    for (const RfPulse &p : scan.rf_pulses) order += p.duration_us == 10 ? 'A' : 'B';
    EXPECT_EQ(order, "ABBABBABB");
    const RfPulse &last = scan.rf_pulses.back();
    ASSERT_EQ(last.loops.size(), 2u);
    EXPECT_EQ(last.loops[0].pass, 3);  // the outer loop comes first
    EXPECT_EQ(last.loops[1].pass, 2);
    // 3 x (10 + 100 + 2 x (20 + 100) + 100) us inside the loops.
    EXPECT_DOUBLE_EQ(scan.rf_pulses[3].start_us - scan.rf_pulses[0].start_us, 10 + 100 + 2 * 120 + 100);
}

TEST(ScanTimeline, GradientPulsesLastExactlyTheirDuration)
{
    const ScanTimeline scan = dump_program(gradient_like().bytes(), "gradient.bin").scan;
    ASSERT_EQ(scan.gradient_pulses.size(), 6u);
    const double lengths[] = {kGrt, kGrt, kGrt, kGrt, 1000, 1000};
    // Four pulses last kGrt and two last 1000 us, compared in ticks. Playback time is rows times
    // ticks per row at 100 ticks per microsecond.
    for (std::size_t i = 0; i < 6; ++i) {
        const GradientPulse &g = scan.gradient_pulses[i];
        EXPECT_EQ(g.end_ticks - g.start_ticks, static_cast<int64_t>(lengths[i] * 100))
            << "gradient pulse " << i;
        EXPECT_DOUBLE_EQ(g.playback_us, static_cast<double>(g.rows * g.ticks_per_row) / 100);
    }
    const GradientPulse &first = scan.gradient_pulses[0];
    // The first gradient starts kD1 after the RF pulse ends. It drives axis 0 with amplitude kG1
    // over the full sample range 0 to 32767 and ends at kG1.
    EXPECT_DOUBLE_EQ(first.start_us, scan.rf_pulses.at(0).end_us + kD1);
    EXPECT_EQ(first.rows, 32);
    ASSERT_EQ(first.axes.size(), 1u);
    EXPECT_EQ(first.axes[0].axis, 0);
    EXPECT_EQ(first.axes[0].amplitude, kG1);
    EXPECT_EQ(first.axes[0].first_sample, 0);
    EXPECT_EQ(first.axes[0].last_sample, 32767);
    EXPECT_DOUBLE_EQ(first.axes[0].end_value, kG1);
    EXPECT_DOUBLE_EQ(scan.gradient_pulses[1].start_us, first.end_us + kD3);

    const GradientPulse &both = scan.gradient_pulses[2];
    ASSERT_EQ(both.axes.size(), 2u);
    EXPECT_EQ(both.axes[1].axis, 1);
    EXPECT_EQ(both.axes[1].amplitude, kG2Y);
    EXPECT_EQ(both.rows * both.ticks_per_row, 32 * 592);  // two set-up events: (200 - 1 - 9.5) x 100 / 32

    const GradientPulse &square = scan.gradient_pulses[4];
    ASSERT_EQ(square.axes.size(), 1u);
    EXPECT_EQ(square.axes[0].axis, 2);
    EXPECT_EQ(square.rows, 1);
    // The square pulse is a single row held for 99000 ticks, which is 990 us.
    EXPECT_EQ(square.ticks_per_row, 99000);
}

TEST(ScanTimeline, GradientOutputHoldsTheLastRowBetweenPlaybacks)
{
    const ScanTimeline scan = dump_program(gradient_like().bytes(), "gradient.bin").scan;
    // Returns the last trace value at or before the given time, or 0 before the first point,
    // matching an output that holds between points.
    const auto value_at = [&](int axis, double us) {
        const auto &trace = scan.gradient_trace[static_cast<std::size_t>(axis)];
        double value = 0;
        for (const TracePoint &p : trace) {
            if (p.ticks > static_cast<int64_t>(us * 100)) break;
            value = p.value;
        }
        return value;
    };
    const auto &g = scan.gradient_pulses;
    const double plateau = (g[0].end_us + g[1].start_us) / 2;
    EXPECT_DOUBLE_EQ(value_at(0, plateau), kG1);
    EXPECT_DOUBLE_EQ(value_at(1, plateau), 0);
    EXPECT_DOUBLE_EQ(value_at(0, (g[1].end_us + g[2].start_us) / 2), 0);
    EXPECT_DOUBLE_EQ(value_at(1, (g[2].end_us + g[3].start_us) / 2), kG2Y);
    EXPECT_DOUBLE_EQ(value_at(2, (g[4].end_us + g[5].start_us) / 2), kGz);
    EXPECT_DOUBLE_EQ(value_at(2, g[5].end_us + 1), 0);
    // Halfway up the ramp the output is the ramp sample of that row.
    const double row16 = g[0].playback_start_us + 16.5 * static_cast<double>(g[0].ticks_per_row) / 100.0;
    // 16.5 rows into playback lies in the middle of row 16, so the output is ramp sample 16 scaled
    // by kG1 / 32767.
    EXPECT_NEAR(value_at(0, row16), kG1 * ramp_up_samples()[16] / 32767.0, 1e-9);
}

TEST(ScanTimeline, ShapedPulseIsOnePulseOfItsWholeLength)
{
    ProgramBuilder b;
    b.settings(1, 0, 16, 10);
    b.prologue();
    b.table().assign(100, 0x00007FFF);
    b.event(5, 0x20, 58, 1);
    b.event(10, 0x21, 137, 0);
    b.event(10, 0x21, 138, 100);
    // The four gated events at cells 274 to 280 take 10 + 10 + 960 + 20 = 1000 us, with the
    // 96000-tick playback as the third. Together they form one shaped pulse centred 500 us after
    // its start.
    b.raw_event(0x21 | 0x10000, 1, 960, 0);  // 100 points of 960 ticks
    b.event(20, 0x21);
    b.acquisition(10, 160);
    b.scan_loop_end(16);
    b.epilogue();
    const ProgramDump dump = dump_program(b.bytes(), "shaped.bin");
    EXPECT_EQ(dump.table.events.at(dump.table.index_of_cell(278)).playback_rows, 100);
    ASSERT_EQ(dump.scan.rf_pulses.size(), 1u);
    const RfPulse &p = dump.scan.rf_pulses[0];
    EXPECT_TRUE(p.shaped);
    EXPECT_DOUBLE_EQ(p.duration_us, 1000);
    EXPECT_DOUBLE_EQ(p.centre_us, p.start_us + 500);
    EXPECT_EQ(p.first_cell, 274);
    EXPECT_EQ(p.last_cell, 280);
}

TEST(ScanTimeline, PhaseSetStartsANewPulseOnTheLinesItNames)
{
    // Lines 1 to 4 gated through three events; lists 1 and 2 set lines 3 and 4, then line 2.
    ProgramBuilder b;
    b.settings(1, 0, 16, 10);
    b.phase_list(1, "3");
    b.phase_list(2, "1");
    b.prologue();
    b.event(10, 0xF);
    b.event(20, 0xF, 58, 0xC);
    b.event(30, 0xF, 59, 0x2);
    b.acquisition(10, 160);
    b.scan_loop_end(16);
    b.epilogue();
    const ScanTimeline scan = dump_program(b.bytes(), "lines.bin").scan;
    // line: (duration in us, phase) of each of its pulses
    std::map<int, std::vector<std::pair<double, int>>> by_line;
    for (const RfPulse &p : scan.rf_pulses) by_line[p.line].push_back({p.duration_us, p.phase});
    using Pulses = std::vector<std::pair<double, int>>;
    EXPECT_EQ((Pulses{{60, -1}}), by_line[1]) << "no phase set names line 1";
    EXPECT_EQ((Pulses{{30, -1}, {30, 1}}), by_line[2]);
    EXPECT_EQ((Pulses{{10, -1}, {50, 3}}), by_line[3]);
    EXPECT_EQ((Pulses{{10, -1}, {50, 3}}), by_line[4]);
}
