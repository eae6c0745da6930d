// The echo tops of a program's windows from a reference run of the simulator (echo_tops.h).
#include "echo_tops.h"

#include "seqsim/echo_list.h"
#include "seqsim/sample.h"
#include "seqsim/simulation.h"

#include <cstring>

namespace seqdata {
namespace {

constexpr double kReferenceLineHz = 200.0;
constexpr double kReferenceTPerM = 4e-5;  // per unit of gradient output
constexpr double kReferenceRelaxationS = 1.0;

}  // namespace

ProgramWindows echo_top_points(const binfile::Program &program, const ProgramTiming &timing)
{
    seqsim::Sample reference;
    reference.name = "reference";
    reference.p90_us = timing.p90_us > 0.0 ? timing.p90_us : 1.0;
    reference.at_rfa = timing.p90_amplitude > 0 ? timing.p90_amplitude : 1.0;
    // A line and gradients, so that among the coherences in a window the one that refocuses there
    // wins over an FID's tail or a coherence a gradient has dephased, as in any real sample: the
    // sample installation's magnet (200 Hz) and gradients (1.31 T/m at full scale) over 1 cm.
    reference.line_width_hz = kReferenceLineHz;
    reference.gradient_t_per_m = {kReferenceTPerM, kReferenceTPerM, kReferenceTPerM};
    seqsim::Component spins;
    spins.name = "reference";
    spins.m0 = 1.0;
    // T1 lets the magnetisation recover between pulses, which is all that a coherence encoded
    // and never decoded leaves to read (stecpmg's train); a T2 as long does not favour any echo.
    spins.t1_s = spins.t2_s = kReferenceRelaxationS;
    reference.components.push_back(spins);

    // One scan tells where the echoes lie; they lie there in every scan.
    binfile::Program one_scan = program;
    one_scan.header.scans = 1;
    one_scan.header.dummy_scans = 0;
    const seqsim::Simulation sim = seqsim::simulate(one_scan, "reference", reference, {});
    const std::vector<seqsim::EchoPoint> tops = seqsim::echo_points(sim);

    ProgramWindows result;
    result.points_per_scan = sim.points_per_scan;
    const double origin_us = sim.excitation_us >= 0.0 ? sim.excitation_us : 0.0;
    std::size_t next = 0;
    for (const seqsim::WindowReport &w : sim.windows) {
        if (w.points <= 0) continue;
        Window window;
        window.data_offset = w.data_offset;
        window.points = w.points;
        window.first_point_s = (w.first_point_us - origin_us) * 1e-6;
        window.dwell_s = w.dwell_us * 1e-6;
        window.top = tops[next].point;
        window.echo = std::strcmp(w.kind(), "echo") == 0;
        window.top_s = window.echo ? (w.top_us() - origin_us) * 1e-6 : window.point_s(window.top);
        result.windows.push_back(window);
        ++next;
    }
    return result;
}

}  // namespace seqdata
