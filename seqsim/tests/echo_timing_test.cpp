// Where a train's echoes refocus, from the pulse timing: the rule against trains laid out by
// hand, and a CP train of imperfect pulses, where the strongest coherence of many windows is an
// FID's tail, against the echo tops in its data.
#include "echo_timing.h"
#include "seqsim/run_pass.h"
#include "seqsim/spin_system.h"
#include "timeline_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace seqsim {
namespace {

constexpr double kRad = std::numbers::pi / 180.0;

TEST(EchoTiming, TrainsAndWhatIsNoTrain)
{
    const double us = 1e-6;
    struct Case {
        const char *what;
        std::vector<TimedPulse> pulses;
        std::vector<TimedWindow> windows;
        std::vector<std::optional<double>> tops;
    };
    const std::vector<Case> cases = {
        // 90 at 0, 180s at 250 and 750 us: echoes at 500 and 1000 us; points 10 us apart from 450
        // and 950 us (the second window's points start later: its top lies at point 3).
        {"cpmg", {{0, 90 * kRad}, {250 * us, 180 * kRad}, {750 * us, 180 * kRad}},
         {{450 * us, 10 * us, 10}, {970 * us, 10 * us, 10}}, {5.0, 3.0}},
        // The flip angles do not move the echoes: 162-degree pulses of either sign.
        {"imperfect", {{0, 90 * kRad}, {250 * us, 162 * kRad}, {750 * us, -162 * kRad}},
         {{450 * us, 10 * us, 10}, {950 * us, 10 * us, 10}}, {5.0, 5.0}},
        // A stimulated-echo preparation: the train's excitation is the last pulse before the first
        // refocusing one, its echoes 2 TAU apart from there.
        {"stored, then read",
         {{0, 90 * kRad}, {1000 * us, 90 * kRad}, {5000 * us, 90 * kRad}, {5100 * us, 180 * kRad},
          {5300 * us, 180 * kRad}},
         {{5150 * us, 10 * us, 10}, {5350 * us, 10 * us, 10}}, {5.0, 5.0}},
        // Unequal spacing: each echo mirrors the previous one in its pulse.
        {"unequal", {{0, 90 * kRad}, {100 * us, 180 * kRad}, {400 * us, 180 * kRad}},
         {{150 * us, 10 * us, 10}, {500 * us, 10 * us, 20}}, {5.0, 10.0}},
        // A window without points neither joins nor breaks the train.
        {"empty window", {{0, 90 * kRad}, {250 * us, 180 * kRad}, {750 * us, 180 * kRad}},
         {{450 * us, 10 * us, 10}, {600 * us, 10 * us, 0}, {950 * us, 10 * us, 10}}, {5.0, std::nullopt, 5.0}},
        // No train: a series of FIDs, a single echo, two pulses between windows, a train
        // without an excitation.
        {"fids", {{0, 90 * kRad}, {1000 * us, 90 * kRad}}, {{100 * us, 10 * us, 10}, {1100 * us, 10 * us, 10}},
         {std::nullopt, std::nullopt}},
        {"one echo", {{0, 90 * kRad}, {250 * us, 180 * kRad}}, {{450 * us, 10 * us, 10}}, {std::nullopt}},
        {"composite refocusing",
         {{0, 90 * kRad}, {250 * us, 180 * kRad}, {700 * us, 180 * kRad}, {750 * us, 180 * kRad}},
         {{450 * us, 10 * us, 10}, {950 * us, 10 * us, 10}}, {std::nullopt, std::nullopt}},
        {"no excitation", {{250 * us, 180 * kRad}, {750 * us, 180 * kRad}},
         {{450 * us, 10 * us, 10}, {950 * us, 10 * us, 10}}, {std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        const std::vector<std::optional<double>> tops = train_echo_tops(c.pulses, c.windows);
        ASSERT_EQ(tops.size(), c.tops.size()) << c.what;
        for (std::size_t w = 0; w < tops.size(); ++w) {
            ASSERT_EQ(tops[w].has_value(), c.tops[w].has_value()) << c.what << ", window " << w;
            if (tops[w]) {
                EXPECT_NEAR(*tops[w], *c.tops[w], 1e-9) << c.what << ", window " << w;
            }
        }
    }
}

TEST(EchoTiming, CpTrainOfImperfectPulsesRefocusesWhereTheTimingSays)
{
    // CP (the refocusing pulses in phase with the 90) with 162-degree pulses on a 200 Hz line:
    // the FID that each pulse leaves behind outweighs the echo in many windows (the strongest
    // coherence there is an FID's tail, whose window's first point an echo list took), while every
    // coherence that refocuses in a window, in the phase graphs, refocuses where the timing says.
    Sample s = test::one_component(1.0, 0.5, 0.2);
    s.line_width_hz = 200.0;
    const double tau = 250e-6, dwell = 2e-6;
    const int echoes = 100, points = 32;
    test::TimelineBuilder b;
    std::vector<TimedPulse> pulses;
    b.pulse(8.5e-6, 90, 0);
    pulses.push_back({4.25e-6, 90 * kRad});
    b.delay(tau - 4.25e-6 - 7.65e-6);
    std::vector<TimedWindow> windows;
    for (int e = 0; e < echoes; ++e) {
        pulses.push_back({b.now_s() + 7.65e-6, 162 * kRad});
        b.pulse(15.3e-6, 162, 0);
        const double lead = tau - 7.65e-6 - points / 2 * dwell;
        b.acquire(points, dwell, lead);
        windows.push_back({b.pass.windows.back().first_point_s, dwell, points});
        b.delay(tau - 7.65e-6 - (points / 2) * dwell);
    }
    SpinSystem spins(s, test::kQuantumS, 0.0);
    std::vector<Complex> data(b.data_points());
    const PassResult result = run_pass(spins, b.pass, data, Complex());
    const std::vector<std::optional<double>> tops = train_echo_tops(pulses, windows);
    int fid_tails = 0;
    for (int e = 0; e < echoes; ++e) {
        ASSERT_TRUE(tops[e].has_value()) << e;
        EXPECT_NEAR(*tops[e], points / 2, 1e-6) << e;
        ASSERT_TRUE(result.echoes[e].found) << e;
        if (result.echoes[e].top_point < -0.5)
            ++fid_tails;
        else
            EXPECT_NEAR(result.echoes[e].top_point, *tops[e], 1e-6) << "echo " << e + 1;
    }
    EXPECT_GT(fid_tails, 0);  // what the timing is for
}

}  // namespace
}  // namespace seqsim
