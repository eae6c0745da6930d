/* The scan machine seen through its observer: passes one after another with their registers
 * carried over, the RF state and phase sets of each event, receiver windows, gradient playbacks
 * and settings, loop positions, and the run limits apart from format errors. The expected values
 * come from the timing the sample programs were laid out with. */
#include "binfile/program.h"
#include "binfile/scan_machine.h"
#include "program_builder.h"
#include "sample_programs.h"
#include "word_edits.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace binfile;
using namespace binfile_test;

namespace {

// The prologue after the trigger point: trigger 1, 2500, 50, 50 us.
constexpr double kAfterTrigger = 2601;

struct SeenEvent {
    int pass;
    int cell;
    int64_t start_ticks, ticks;
    uint32_t phase_set_lines;
    std::vector<RfLineState> rf;  // lines 1 to 4
    std::vector<LoopPass> loops;
};

struct SeenPlayback {
    int64_t start_ticks, setup_start_ticks, end_ticks, rows, ticks_per_row;
    uint32_t setup_axes;
    double output_x_row16;
};

// Records everything it is told, for the passes it wants (all when `only` is 0).
class Recorder : public ScanObserver {
public:
    explicit Recorder(int only = 0) : only_(only) {}

    bool wants_pass(int pass) override { return only_ == 0 || pass == only_; }
    void begin_pass(const PassStart &start) override { starts.push_back(start); }
    void end_pass(const PassEnd &end) override { ends.push_back(end); }
    void on_event(const ExecutedEvent &e) override
    {
        SeenEvent seen{e.pass, e.event.cell, e.start_ticks, e.ticks, e.phase_set_lines, {}, e.loops()};
        for (int line = 1; line <= 4; ++line) seen.rf.push_back(e.rf_line(line));
        events.push_back(seen);
    }
    void on_receiver_window(const ReceiverWindow &w) override { windows.push_back(w); }
    void on_gradient_setting(const GradientSetting &g) override { settings.push_back(g); }
    void on_gradient_playback(const GradientPlayback &g) override
    {
        playbacks.push_back({g.start_ticks, g.setup_start_ticks, g.end_ticks(), g.rows, g.ticks_per_row,
                             g.setup_axes, g.rows > 16 ? g.output(16, 0) : 0.0});
    }

    std::vector<PassStart> starts;
    std::vector<PassEnd> ends;
    std::vector<SeenEvent> events;
    std::vector<ReceiverWindow> windows;
    std::vector<GradientSetting> settings;
    std::vector<SeenPlayback> playbacks;

private:
    int only_;
};

// The pulse event of a pass (the event that gates line `line`).
const SeenEvent &first_gated(const std::vector<SeenEvent> &events, int pass, int line)
{
    for (const SeenEvent &e : events) {
        if (e.pass == pass && e.rf[static_cast<std::size_t>(line - 1)].gated) return e;
    }
    throw std::runtime_error("no pulse on line " + std::to_string(line) + " in pass " + std::to_string(pass));
}

}  // namespace

TEST(ScanMachine, PassesFollowOneAnotherAndStepThePhaseLists)
{
    const Program program = load_program(fid_like().bytes());
    ScanMachine machine(program);
    Recorder recorder;
    machine.run(6, recorder);

    // Each pass of the single-pulse program executes its 14 events once: 6 passes, 84 events.
    EXPECT_EQ(6, machine.passes_run());
    EXPECT_EQ(84, machine.events_run());
    ASSERT_EQ(84u, recorder.events.size());
    const double pass_us = kAfterTrigger + kFidRdUs + kTxe + kP90 + kDead + kLead + kFidSi * kDwell + 10 +
                           50 + 25000 + 10 + 22339;
    const auto pass_ticks = static_cast<int64_t>(pass_us * 100);
    ASSERT_EQ(6u, recorder.starts.size());
    ASSERT_EQ(6u, recorder.ends.size());
    for (int p = 0; p < 6; ++p) {
        const auto i = static_cast<std::size_t>(p);
        EXPECT_EQ(p + 1, recorder.starts[i].pass);
        EXPECT_EQ(p * pass_ticks, recorder.starts[i].run_start_ticks) << "a pass starts where the last ended";
        EXPECT_EQ(pass_ticks, recorder.ends[i].ticks);
        EXPECT_EQ((p + 1) * pass_ticks, recorder.ends[i].run_end_ticks);
        // List 1 "0213" gives the pulse's and the receiver's phase, stepped once per pass.
        const int phase = "0213"[p % 4] - '0';
        const SeenEvent &pulse = first_gated(recorder.events, p + 1, 1);
        EXPECT_EQ(phase, pulse.rf[0].phase) << "pass " << p + 1;
        EXPECT_EQ(1, pulse.rf[0].phase_list);
        EXPECT_EQ(phase, recorder.windows.at(i).phase) << "pass " << p + 1;
    }
    EXPECT_EQ(6 * pass_ticks, machine.run_ticks());
    // Events follow one another without gap or overlap within a pass.
    for (std::size_t i = 1; i < recorder.events.size(); ++i) {
        const SeenEvent &a = recorder.events[i - 1], &b = recorder.events[i];
        if (a.pass == b.pass) {
            EXPECT_EQ(a.start_ticks + a.ticks, b.start_ticks) << "cell " << b.cell;
        }
    }
}

TEST(ScanMachine, AnObserverOfOnePassIsToldNothingOfTheOthers)
{
    const Program program = load_program(cpmg_like().bytes());
    Recorder all, third(3);
    ScanMachine(program).run(3, all);
    ScanMachine machine(program);
    machine.run(3, third);
    EXPECT_EQ(3 * machine.events_run(), 3 * static_cast<int64_t>(all.events.size()))
        << "the machine ran every pass";
    ASSERT_EQ(1u, third.starts.size());
    EXPECT_EQ(3, third.starts[0].pass);
    std::vector<SeenEvent> expected;
    for (const SeenEvent &e : all.events) {
        if (e.pass == 3) expected.push_back(e);
    }
    ASSERT_EQ(expected.size(), third.events.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].start_ticks, third.events[i].start_ticks);
        EXPECT_EQ(expected[i].rf[0].phase, third.events[i].rf[0].phase);
    }

    // A machine continues where it stopped: two passes and then one are three passes.
    ScanMachine stepwise(program);
    Recorder first_two, last_one;
    stepwise.run(2, first_two);
    stepwise.run(1, last_one);
    ASSERT_EQ(3, last_one.starts.at(0).pass);
    ASSERT_EQ(third.events.size(), last_one.events.size());
    for (std::size_t i = 0; i < third.events.size(); ++i) {
        EXPECT_EQ(third.events[i].rf[0].phase, last_one.events[i].rf[0].phase);
        EXPECT_EQ(third.events[i].rf[1].phase, last_one.events[i].rf[1].phase);
    }
    EXPECT_EQ(third.windows.at(0).phase, last_one.windows.at(0).phase);
}

TEST(ScanMachine, PhaseSetIsTheMaskOfTheLinesItSets)
{
    // Lines 1 to 4 gated together; the phase opcodes name lines 2, then 3 and 4, then 1.
    ProgramBuilder b;
    b.settings(1, 0, 16, 10);
    b.phase_list(1, "2");
    b.phase_list(2, "3");
    b.phase_list(3, "1");
    b.prologue();
    b.event(10, 0xF);
    b.event(10, 0xF, 58, 0x2);
    b.event(10, 0xF, 59, 0xC);
    b.event(10, 0xF, 60, 0x1);
    b.acquisition(10, 160);
    b.scan_loop_end(16);
    b.epilogue();
    const Program program = load_program(b.bytes());
    Recorder recorder;
    ScanMachine(program).run(1, recorder);
    std::vector<const SeenEvent *> gated;
    for (const SeenEvent &e : recorder.events) {
        if (e.rf[0].gated) gated.push_back(&e);
    }
    ASSERT_EQ(4u, gated.size());
    EXPECT_EQ(0u, gated[0]->phase_set_lines);
    EXPECT_EQ(0x2u, gated[1]->phase_set_lines);
    EXPECT_EQ(0xCu, gated[2]->phase_set_lines);
    EXPECT_EQ(0x1u, gated[3]->phase_set_lines);
    // Each line takes its phase from the list that named it, the others keep theirs.
    const auto phases = [](const SeenEvent &e) {
        return std::vector<int>{e.rf[0].phase, e.rf[1].phase, e.rf[2].phase, e.rf[3].phase};
    };
    EXPECT_EQ((std::vector<int>{-1, -1, -1, -1}), phases(*gated[0]));
    EXPECT_EQ((std::vector<int>{-1, 2, -1, -1}), phases(*gated[1]));
    EXPECT_EQ((std::vector<int>{-1, 2, 3, 3}), phases(*gated[2]));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3}), phases(*gated[3]));
    EXPECT_EQ(3, gated[3]->rf[0].phase_list);
    EXPECT_EQ(2, gated[3]->rf[3].phase_list);
    EXPECT_EQ(700, gated[0]->rf[1].amplitude) << "line 2's RF amplitude, word 15";
}

TEST(ScanMachine, ReceiverWindowHoldsTheDataPointsAtTheEnd)
{
    const Program program = load_program(fid_like().bytes());
    Recorder recorder;
    ScanMachine(program).run(1, recorder);
    ASSERT_EQ(1u, recorder.windows.size());
    const ReceiverWindow &w = recorder.windows[0];
    const double start = kAfterTrigger + kFidRdUs + kTxe + kP90 + kDead;
    EXPECT_DOUBLE_EQ(start, w.start_us);
    EXPECT_EQ(static_cast<int64_t>(start * 100), w.start_ticks);
    EXPECT_EQ(kFidSi, w.points);
    EXPECT_DOUBLE_EQ(kDwell, w.dwell_us);
    EXPECT_DOUBLE_EQ(kFidSi * kDwell, w.data_us);
    EXPECT_DOUBLE_EQ(kLead, w.lead_us);
    EXPECT_DOUBLE_EQ(start + kLead, w.point_us(0));
    EXPECT_DOUBLE_EQ(w.end_us, w.point_us(kFidSi - 1) + kDwell) << "the last point ends with the event";
    EXPECT_DOUBLE_EQ(w.point_us(kFidSi / 2), w.centre_us);
    EXPECT_EQ(1, w.channel);
    EXPECT_FALSE(w.accumulate);
}

TEST(ScanMachine, GradientPlaybacksAndSettings)
{
    const Program program = load_program(gradient_like().bytes());
    Recorder recorder;
    ScanMachine machine(program);
    machine.run(2, recorder);
    ASSERT_EQ(12u, recorder.playbacks.size());
    const SeenPlayback &up = recorder.playbacks[0];
    EXPECT_EQ(32, up.rows);
    EXPECT_EQ(593, up.ticks_per_row);  // (200 - 0.5 - 9.5) us x 100 / 32 rows, truncated
    EXPECT_EQ(20000, up.end_ticks - up.setup_start_ticks) << "set-up and rows last GRT";
    EXPECT_EQ(1u, up.setup_axes) << "X alone";
    EXPECT_NEAR(kG1 * ramp_up_samples()[16] / 32767.0, up.output_x_row16, 1e-9);
    EXPECT_EQ(3u, recorder.playbacks[2].setup_axes) << "X and Y";
    EXPECT_EQ(4u, recorder.playbacks[4].setup_axes) << "Z";

    // The amplitude register changes the output at once, scaled by the sample the axis holds.
    ASSERT_GE(recorder.settings.size(), 2u);
    EXPECT_EQ(0, recorder.settings[0].axis);
    EXPECT_EQ(kG1, recorder.settings[0].amplitude);
    EXPECT_DOUBLE_EQ(0, recorder.settings[0].output) << "no sample held before the first ramp";
    EXPECT_DOUBLE_EQ(kG1, recorder.settings[1].output) << "the ramp's last sample 32767 held";

    // The second pass starts with what the first left on the axes: the square-down pulse on Z
    // leaves 0 everywhere.
    ASSERT_EQ(2u, recorder.starts.size());
    EXPECT_EQ((std::array<double, 3>{0, 0, 0}), recorder.starts[1].gradient_outputs);
    EXPECT_EQ(0, machine.registers().held_sample[2]);
    EXPECT_EQ(kGz, machine.registers().gradient_amplitude[2]);
}

// A watcher may keep what it made of the gradient registers while their write count stands:
// every change of an axis's output, across passes too, comes with a new count.
TEST(ScanMachine, GradientWriteCountMovesWithEveryChangeOfTheOutputs)
{
    class Watcher : public ScanObserver {
    public:
        void on_event(const ExecutedEvent &e) override
        {
            std::array<double, kGradientAxes> outputs{};
            for (int axis = 0; axis < kGradientAxes; ++axis)
                outputs[static_cast<std::size_t>(axis)] = e.registers.gradient_output(axis);
            if (seen && outputs != last_outputs) {
                ++changes;
                if (e.registers.gradient_writes == last_writes) ++unannounced;
            }
            seen = true;
            last_outputs = outputs;
            last_writes = e.registers.gradient_writes;
        }
        bool seen = false;
        std::array<double, kGradientAxes> last_outputs{};
        uint64_t last_writes = 0;
        int changes = 0, unannounced = 0;
    } watcher;
    const Program program = load_program(gradient_like().bytes());
    ScanMachine machine(program);
    machine.run(2, watcher);
    EXPECT_GE(watcher.changes, 12) << "the ramps and settings of two passes";
    EXPECT_EQ(0, watcher.unannounced);
}

TEST(ScanMachine, EventsKnowTheirLoopPasses)
{
    const Program program = load_program(cpmg_like(3).bytes());
    Recorder recorder;
    ScanMachine(program).run(1, recorder);
    std::vector<int64_t> passes;
    for (const SeenEvent &e : recorder.events) {
        if (e.cell == 282) {
            ASSERT_EQ(1u, e.loops.size());
            EXPECT_EQ(282, e.loops[0].start_cell);
            EXPECT_EQ(292, e.loops[0].end_cell);
            EXPECT_EQ(3, e.loops[0].count);
            passes.push_back(e.loops[0].pass);
        }
        if (e.cell == 280) {
            EXPECT_TRUE(e.loops.empty());
        }
    }
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), passes);
}

TEST(ScanMachine, RunLimitsAreNoFormatErrors)
{
    // A loop of 2^31 - 15 passes: a sound file that runs beyond what the machine executes.
    std::vector<uint8_t> bytes = cpmg_like().bytes();
    put_word(bytes, 30, 0x7FFFFFF0);
    const Program endless = load_program(bytes);
    ScanObserver nobody;
    try {
        ScanMachine(endless).run(1, nobody);
        ADD_FAILURE() << "ran a loop of 2^31 passes";
    } catch (const FormatError &error) {
        ADD_FAILURE() << "a run limit reported as a format error: " << error.what();
    } catch (const RunLimitError &error) {
        EXPECT_STREQ("the scan runs more than 1000000 events; its loops are too long to expand",
                     error.what());
    }

    // A continue event that jumps back to the trigger point: the run never reaches its end.
    ProgramBuilder b;
    b.settings(1, 0, 16, 10);
    const int trigger = b.prologue();
    b.event(10, 0x21);
    b.event(10, 0, 28, static_cast<uint32_t>(trigger));
    b.scan_loop_end(32);
    b.epilogue();
    const Program circle = load_program(b.bytes());
    EXPECT_THROW(ScanMachine(circle).run(1, nobody), RunLimitError);

    // The limit counts every pass: 14 events a pass, so 7 passes fit 100 events and 8 do not.
    const Program fid = load_program(fid_like().bytes());
    ScanMachine limited(fid, 100);
    limited.run(7, nobody);
    EXPECT_EQ(98, limited.events_run());
    EXPECT_THROW(limited.run(1, nobody), RunLimitError);
    // Asked for a pass the limit does not reach: which pass is the last within it, and why.
    try {
        ScanMachine(fid, 100).run(12, nobody);
        ADD_FAILURE() << "ran 12 passes of 14 events within 100";
    } catch (const RunLimitError &error) {
        EXPECT_EQ(
            std::string("pass 12 is beyond reach: the passes up to it run more than 100 events (14 in the "
                        "first), so pass 7 is the last that can be run; the program runs NS ") +
                std::to_string(fid.header.scans) + " scans after DS " +
                std::to_string(fid.header.dummy_scans) + " dummy scans",
            error.what());
    }
}
