/* A program whose RF channel 1 lies on line 2 (RF1=2 in system.cfg), compiled by the sequence
 * library, and its pulses on the timeline: a phase taken from a list for line 2 starts a new pulse
 * on line 2 and leaves the pulse that goes on at the same time on line 1 (RF channel 2) whole. */
#include "seqdump/program_dump.h"
#include "seqlib/seqlib.h"
#include "sequence_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace seqdump;

namespace {

class RfLines : public ::testing::Test {
protected:
    void SetUp() override { setenv("TESSORA_ROOT", install.root().c_str(), 1); }
    void TearDown() override
    {
        seq_reset_process();
        unsetenv("TESSORA_ROOT");
    }

    // Compiles the events that `body` appends into x.bin and returns its timeline.
    template <typename Body>
    ScanTimeline compile(const Body &body)
    {
        const std::string par = install.write_work_file("x.par", "").string();
        const char *argv[] = {"rf_lines", par.c_str()};
        seq_init(2, argv);
        set_frequency(20);
        set_rf_amplitude(500);
        set_receiver_gain(50);
        set_phase_list(1, "1");
        set_phase_list(2, "2");
        set_phase_list(3, "3");
        seq_begin(1);
        body();
        seq_end(50000, 0);
        return dump_program_file((install.work() / "x.bin").string()).scan;
    }

    TempInstall install;
};

struct Pulse {
    int line;
    double start_us, duration_us;
    int phase, phase_list;
    bool operator==(const Pulse &) const = default;
};

std::vector<Pulse> pulses(const ScanTimeline &scan)
{
    std::vector<Pulse> out;
    for (const RfPulse &p : scan.rf_pulses)
        out.push_back({p.line, scan.us(p.start_ticks - scan.rf_pulses[0].start_ticks), p.duration_us, p.phase,
                       p.phase_list});
    return out;
}

void PrintTo(const Pulse &p, std::ostream *out)
{
    *out << "line " << p.line << " at " << p.start_us << " us, " << p.duration_us << " us, phase " << p.phase
         << " of list " << p.phase_list;
}

}  // namespace

TEST_F(RfLines, PhaseSetOnLineTwoSplitsLineTwoAlone)
{
    install.write_root_file("system/system.cfg", "[sequence]\nRF1=2\nRF2=1\n");
    const ScanTimeline scan = compile([] {
        const int ch1 = seq_config.rf_line[1], ch2 = seq_config.rf_line[2];
        ASSERT_EQ(2, ch1);
        ASSERT_EQ(1, ch2);
        const uint32_t enables = tx_enable_bit(ch1) | tx_enable_bit(ch2);
        const uint32_t both = enables | rf_gate_bit(ch1) | rf_gate_bit(ch2);
        add_event(5, enables + phase_control(rf_gate_bit(ch1), 1));
        add_event(10, both);                                       // channel 1 phase 1, channel 2 unset
        add_event(20, both + phase_control(rf_gate_bit(ch1), 2));  // channel 1 takes list 2
        add_event(30, both + phase_control(rf_gate_bit(ch2), 3));  // channel 2 takes list 3
        add_event(40, both);
        add_event(100, 0);
    });
    // Line 2 (channel 1): 10 us of phase 1, then 90 us of phase 2 (the phase of line 1 set in
    // between leaves it alone). Line 1 (channel 2): 30 us without a phase, then 70 us of phase 3.
    EXPECT_EQ((std::vector<Pulse>{{1, 0, 30, -1, 0}, {2, 0, 10, 1, 1}, {2, 10, 90, 2, 2}, {1, 30, 70, 3, 3}}),
              pulses(scan));
}

TEST_F(RfLines, ConsecutiveEventsWithoutPhaseSetFormOnePulse)
{
    install.write_root_file("system/system.cfg", "[sequence]\nRF1=2\n");
    const ScanTimeline scan = compile([] {
        const int ch1 = seq_config.rf_line[1];
        add_event(5, tx_enable_bit(ch1) + phase_control(rf_gate_bit(ch1), 3));
        add_event(10, tx_enable_bit(ch1) | rf_gate_bit(ch1));
        add_event(15, tx_enable_bit(ch1) | rf_gate_bit(ch1));
        add_event(100, 0);
    });
    ASSERT_EQ(1u, scan.rf_pulses.size());
    const RfPulse &p = scan.rf_pulses[0];
    EXPECT_EQ(2, p.line);
    EXPECT_DOUBLE_EQ(25, p.duration_us);
    EXPECT_EQ(3, p.phase);
    EXPECT_DOUBLE_EQ(5, p.enable_lead_us);
}
