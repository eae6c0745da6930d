// Fuzz target for the sample file: any text is either read or refused with "FILE:LINE: sentence"
// (a line of the text or the one after it, no line end in the sentence); a sample that is read
// holds only values in their ranges, and a short experiment on it (pulses, a gradient pair held
// during a pulse, free precession, an acquisition in a gradient and one without) gives finite
// numbers only.
#include "seqsim/run_pass.h"
#include "seqsim/sample_file.h"
#include "seqsim/spin_system.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

seqsim::TimelineStep step(int64_t &now, int64_t quanta, seqsim::GradientLevels g = {})
{
    seqsim::TimelineStep s;
    s.start_quanta = now;
    s.quanta = quanta;
    s.gradient = g;
    now += quanta;
    return s;
}

seqsim::TimelineStep pulse(int64_t &now, int64_t quanta, double flip, double phase,
                           seqsim::GradientLevels g = {})
{
    seqsim::TimelineStep s = step(now, quanta, g);
    s.rf = true;
    s.pulse.duration_s = static_cast<double>(quanta) * 5e-9;
    s.pulse.nutation_rad = flip;
    s.pulse.phase_rad = phase;
    s.pulse.detuning_hz = 1000.0;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> warnings;
    seqsim::Sample sample;
    try {
        sample = seqsim::parse_sample_text(text, "fuzz.ini", &warnings);
    } catch (const seqsim::SampleFileError &e) {
        const std::string message = e.what();
        check(message.rfind("fuzz.ini:", 0) == 0);
        check(message.find('\n') == std::string::npos);
        const long line = std::strtol(message.c_str() + 9, nullptr, 10);
        long lines = 1;
        for (const char c : text) lines += c == '\n';
        check(line >= 1 && line <= lines + 1);
        return 0;
    }
    check(!sample.components.empty() && sample.p90_us > 0 && sample.at_rfa > 0);
    for (const seqsim::Component &c : sample.components)
        check(c.m0 >= 0 && c.t1_s > 0 && c.t2_s > 0 && c.diffusion_m2_per_s >= 0 &&
              std::isfinite(c.offset_hz) && c.t2_spread_decades >= 0 && c.t2_spread_decades <= 2 &&
              c.t1_spread_decades >= 0 && c.t1_spread_decades <= 2 && c.d_spread_decades >= 0 &&
              c.d_spread_decades <= 2 && (c.d_spread_decades == 0 || c.diffusion_m2_per_s > 0));
    for (const std::string &w : warnings) check(w.rfind("fuzz.ini:", 0) == 0);

    // A gradient spin echo with a pulse played in a held gradient, then an FID read in a gradient.
    seqsim::PassTimeline pass;
    int64_t now = 0;
    const seqsim::GradientLevels g{10000 * 32767, -3000 * 32767, 500};
    pass.steps.push_back(pulse(now, 2000, M_PI / 2, 0.0));
    pass.steps.push_back(step(now, 100000, g));
    pass.steps.push_back(pulse(now, 4000, M_PI, M_PI / 2, g));
    pass.steps.push_back(step(now, 100000, g));
    pass.windows.push_back({static_cast<double>(now) * 5e-9, 1e-5, 32, 1, 0});
    pass.steps.push_back(step(now, 80000));
    pass.steps.push_back(pulse(now, 2000, M_PI / 3, M_PI));
    pass.windows.push_back({static_cast<double>(now) * 5e-9, 2e-6, 32, 2, 32});
    pass.steps.push_back(step(now, 20000, g));
    pass.quanta = now;
    seqsim::SpinSystem spins(sample, 5e-9, 50.0);
    std::vector<seqsim::Complex> received(64);
    for (int scan = 0; scan < 2; ++scan) {
        const seqsim::PassResult result =
            seqsim::run_pass(spins, pass, received, seqsim::Complex(0.01, 0.01));
        check(result.points_outside == 0);
    }
    for (const seqsim::Complex &p : received) check(std::isfinite(p.real()) && std::isfinite(p.imag()));
    check(std::isfinite(spins.longitudinal_signal()));
    return 0;
}
