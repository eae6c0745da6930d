// What no sequence program plays, run through the scan machine from programs that binfile's
// test-side writer lays out: a shaped RF pulse, a gradient line held through an acquisition, the
// group delay of a filter file found by its words, and points beyond the data set.
#include "program_builder.h"
#include "scratch_folder.h"
#include "seqsim/simulation.h"

#include "binfile/program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace seqsim {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;
constexpr double kGammaHz = 42.577478e6;

class Programs : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root_ / "filters");
        // The builder's filter words: CIC 50, FilterControl 3, DropPoints 8, dwell 10 us.
        std::ofstream(root_ / "filters" / "test") << "CIC 50\nFilterControl 3\nDropPoints 8\nGroupDelay 20\n"
                                                     "SW 100000\nOverhead 12.5\n";
        std::ofstream(root_ / "filters" / "other") << "CIC 50\nFilterControl 1\nDropPoints 8\nGroupDelay 5\n"
                                                      "SW 100000\nOverhead 12.5\n";
        setenv("TESSORA_ROOT", root_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("TESSORA_ROOT");
    }
    ScratchFolder scratch_;
    const fs::path root_ = scratch_.path();
};

Sample probe()
{
    Sample s;
    s.name = "test";
    s.p90_us = 10.0;
    s.at_rfa = 700.0;  // the builder's amplitude word: 90 degrees in 10 us
    s.components.push_back({"a", 1.0, 1.0, 1.0, 0.0, 0.0});
    return s;
}

// RD, the given pulse events, DEAD 20 us, an acquisition of 16 points (lead 92.5 us); times in us.
struct Layout {
    binfile_test::ProgramBuilder b;
    double now = 0.0;  // from the trigger point
    double pulse_centre = 0.0;
    double acquisition_start = 0.0;
    Layout()
    {
        b.settings(1, 0, 16, 10.0);
        b.prologue();
        now = 1.0 + 2500 + 50 + 50;  // the trigger point and the rest of the prologue
        add(1000);                   // relaxation delay
    }
    void add(double us, uint32_t control = 0, uint32_t opcode = 1, uint32_t argument = 0)
    {
        b.event(us, control, opcode, argument);
        now += us;
    }
    binfile::Program finish()
    {
        add(20);  // dead time
        acquisition_start = now;
        b.acquisition(92.5, 160.0);
        b.event(10, 0);
        b.scan_loop_end(16);
        b.epilogue();
        return binfile::load_program(b.bytes());
    }
};

TEST_F(Programs, ShapedPulseTurnsAsItsSamplesSay)
{
    // Eight samples of 1.25 us (125 ticks) at half of full amplitude: 45 degrees, centred on the
    // playback. A shape that turns its phase by 180 degrees half way turns (nearly) nothing.
    struct Case {
        uint32_t first_half, second_half;
        double flip_degrees;
    };
    const double half = 32767.0 / 65535.0;
    const double back = 8191.0 * 6.283184 / 16383.0;  // the phase step nearest 180 degrees
    for (const Case c : {Case{32767, 32767, 90 * half}, Case{32767, 32767u | (8191u << 16), 0.0}}) {
        Layout l;
        auto &table = l.b.table();
        const auto address = static_cast<uint32_t>(table.size());
        for (int i = 0; i < 8; ++i)
            table.push_back(static_cast<int32_t>(i < 4 ? c.first_half : c.second_half));
        l.add(10, 0, 137, address);
        l.add(5, 0, 138, 8);
        l.b.raw_event(0x10001, 1, 125, 0);
        l.pulse_centre = l.now + 5.0;
        l.now += 10.0;
        const binfile::Program program = l.finish();
        const Simulation sim = simulate(program, "shaped.bin", probe(), {});
        const double t0 = (l.acquisition_start + 92.5 - 20.0 - l.pulse_centre) * 1e-6;  // group delay 20
        double expected = std::sin(c.flip_degrees * kPi / 180) * std::exp(-t0);
        if (c.flip_degrees == 0.0) {
            // 22.5 degrees about x, then 22.5 degrees about the axis at `back`: by rotation matrices.
            const double a = kPi / 8;
            double m[3] = {0, -std::sin(a), std::cos(a)};
            const double n[3] = {std::cos(back), std::sin(back), 0};
            const double cross[3] = {n[1] * m[2] - n[2] * m[1], n[2] * m[0] - n[0] * m[2],
                                     n[0] * m[1] - n[1] * m[0]};
            const double along = n[0] * m[0] + n[1] * m[1];
            for (int i = 0; i < 3; ++i)
                m[i] = m[i] * std::cos(a) + cross[i] * std::sin(a) + n[i] * along * (1 - std::cos(a));
            expected = std::hypot(m[0], m[1]) * std::exp(-t0);
        }
        EXPECT_NEAR(std::abs(sim.data[0]), std::fabs(expected), 1e-6) << c.flip_degrees;
        EXPECT_EQ(sim.filter.name, "test");
        EXPECT_DOUBLE_EQ(sim.filter.group_delay_us, 20.0);
    }
}

TEST_F(Programs, GradientLineHeldThroughTheAcquisitionReadsTheSampleProfile)
{
    // A gradient line switched on X and held at full scale after its one-row playback: the sample's
    // X profile, sinc(gamma G t L/2), G the calibration (a switched line counts 1), t from the
    // playback's start.
    Layout l;
    l.add(5, 32);
    l.add(10, 33);  // a 90-degree pulse on line 1
    l.pulse_centre = l.now - 5.0;
    const double before_gradient = l.now + 0.5 + 5.5;  // the line select and the table address
    l.b.gradient_pulse(500, {{180, 1 << 2}}, {{32767, 0, 0}});
    const double playback_start = before_gradient + 4.0 + (500 - 0.5 - 9.5 - 490.0);
    l.now += 500;
    const binfile::Program program = l.finish();
    Sample s = probe();
    s.gradient_t_per_m = {0.002, 0.0, 0.0};
    s.length_m = {0.01, 1.0, 1.0};
    const Simulation sim = simulate(program, "gradient.bin", s, {});
    for (int j = 0; j < 16; ++j) {
        const double t = (l.acquisition_start + 92.5 + j * 10.0 - 20.0) * 1e-6;  // signal time
        const double x = 2 * kPi * kGammaHz * 0.002 * (t - playback_start * 1e-6) * 0.01 / 2;
        const double expected = std::fabs(std::sin(x) / x) * std::exp(-(t - l.pulse_centre * 1e-6));
        EXPECT_NEAR(std::abs(sim.data[static_cast<std::size_t>(j)]), expected, 1e-9) << j;
    }
}

TEST_F(Programs, PointsBeyondTheDataSetAreNotReceived)
{
    // The header says 8 points a scan; the acquisition takes 16: the first 8 are kept.
    Layout l;
    l.add(5, 32);
    l.add(10, 33);
    binfile::Program full = l.finish();
    Layout cut;
    cut.add(5, 32);
    cut.add(10, 33);
    cut.b.settings(1, 0, 16, 10.0);
    binfile_test::ProgramBuilder &b = cut.b;
    cut.add(20);
    b.acquisition(92.5, 160.0);
    b.event(10, 0);
    b.scan_loop_end(8);
    b.epilogue();
    const binfile::Program shorter = binfile::load_program(b.bytes());
    const Simulation a = simulate(full, "full.bin", probe(), {});
    const Simulation c = simulate(shorter, "cut.bin", probe(), {});
    ASSERT_EQ(c.data.size(), 8u);
    for (std::size_t j = 0; j < 8; ++j) EXPECT_EQ(c.data[j], a.data[j]);
    ASSERT_FALSE(c.warnings.empty());
    EXPECT_NE(c.warnings.front().find("a scan acquires 16 points"), std::string::npos) << c.warnings.front();
}

}  // namespace
}  // namespace seqsim
