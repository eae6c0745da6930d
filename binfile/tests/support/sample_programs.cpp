/* The sample compiled programs of the tests, laid out event by event like the sequence programs. */
#include "sample_programs.h"

#include <algorithm>

namespace binfile_test {

std::vector<int32_t> ramp_up_samples()
{
    std::vector<int32_t> ramp;
    // Sample i is i / 31 x 32767, truncated toward zero, so sample 0 is 0 and sample 31 is exactly
    // 32767.
    for (int i = 0; i < 32; ++i) ramp.push_back(static_cast<int32_t>(i / 31.0 * 32767));
    return ramp;
}

ProgramBuilder fid_like(int hardware_type, bool trigger)
{
    ProgramBuilder b(hardware_type);
    const double dwell = kDwell;
    b.settings(16, 4, kFidSi, dwell);
    b.phase_list(1, "0213");
    b.prologue(trigger);
    b.event(kFidRdUs, 0);
    b.event(kTxe, 0x20, 58, 1);
    b.event(kP90, 0x21);
    b.event(kDead, 0, 12);
    // The acquisition lasts SI x dwell = 1024 x 10 = 10240 microseconds after the lead of 92.5.
    b.acquisition(kLead, kFidSi * dwell);
    b.event(10, 0, 108);
    b.scan_loop_end(kFidSi);
    b.epilogue();
    return b;
}

ProgramBuilder cpmg_like(int echoes)
{
    ProgramBuilder b;
    const double aq = kCpmgSi * kDwell;
    // With aq = 128 x 10 = 1280, x = 1000 - (640 + 10 + 20 + 92.5) = 237.5, so the echo peak sits
    // TAU after the refocusing pulse.
    const double x = kTau - (0.5 * aq + kP90 + kDead + kLead);
    b.settings(8, 0, kCpmgSi, kDwell);
    b.phase_list(1, "0213");
    b.phase_list(2, "1122");
    b.phase_list(3, "0213");
    b.prologue();
    b.event(3000000, 0);  // RD 3 s
    b.event(kTxe, 0x20, 58, 1);
    b.event(kP90, 0x21);
    // 1000 - (15 + 5) = 980, so TAU is measured from the middle of the 90 pulse to the middle of
    // the first 180.
    b.event(kTau - (1.5 * kP90 + kTxe), 0, 59, 1);
    b.event(kTxe, 0x20);
    // The cell index returned here becomes the argument of the closing event, so the echo body is
    // repeated from this point.
    const int body = b.loop_begin();
    b.event(2 * kP90, 0x21);
    b.event(x, 0);
    b.event(kDead, 0, 14);
    b.acquisition(kLead, aq);
    // y = 2000 - (1280 + 237.5 + 92.5 + 20 + 20) - 5 = 345, which keeps each echo cycle 2 x TAU
    // long.
    const double y = 2 * kTau - (aq + x + kLead + kDead + 2 * kP90) - kTxe;
    b.event(y, 0, 59, 1);
    b.event(kTxe, 0x20, b.loop_opcode(0), static_cast<uint32_t>(body));
    b.loop_count(0, echoes);
    b.event(10, 0, 108);
    b.event(10, 0, 109);
    b.event(10, 0, 110);
    // Eight echoes of 128 points give 1024 points per scan.
    b.scan_loop_end(echoes * kCpmgSi);
    b.epilogue();
    return b;
}

ProgramBuilder gradient_like()
{
    ProgramBuilder b;
    const int si = 256;
    const double aq = si * kDwell;
    b.settings(4, 0, si, kDwell);
    b.phase_list(1, "0213");
    b.phase_list(2, "1122");
    b.phase_list(3, "0213");
    b.prologue();

    const std::vector<int32_t> ramp = ramp_up_samples();
    std::vector<std::array<int32_t, 3>> up_x, down_x, up_xy, down_xy;
    for (int32_t s : ramp) {
        up_x.push_back({s, 0, 0});
        up_xy.push_back({s, s, 0});
    }
    // The down ramps are the up ramp read backwards, from 32767 to 0.
    for (auto it = ramp.rbegin(); it != ramp.rend(); ++it) {
        down_x.push_back({*it, 0, 0});
        down_xy.push_back({*it, *it, 0});
    }

    b.event(500000, 0);  // RD 0.5 s
    b.event(kTxe, 0x20, 58, 1);
    b.event(kP90, 0x21);
    b.event(kD1, 0);
    b.gradient_pulse(kGrt, {{141, kG1}}, up_x);
    b.event(kD3, 0);
    b.gradient_pulse(kGrt, {{141, kG1}}, down_x);
    b.event(500, 0);
    b.event(kTxe, 0x20, 59, 1);
    b.event(kP180, 0x21);
    b.event(kD1, 0);
    b.gradient_pulse(kGrt, {{141, kG1}, {143, kG2Y}}, up_xy);
    b.event(kD3, 0);
    b.gradient_pulse(kGrt, {{141, kG1}, {143, kG2Y}}, down_xy);
    b.event(300, 0);
    // The table holds a single row, so the Z gradient steps at once rather than ramping.
    b.gradient_pulse(1000, {{144, kGz}}, {{0, 0, 32767}});  // square up on Z: 1 row
    b.event(200, 0);
    b.gradient_pulse(1000, {{144, kGz}}, {{0, 0, 0}});  // square down
    b.event(kDead, 0, 14);
    b.acquisition(kLead, aq);
    b.event(10, 0, 108);
    b.event(10, 0, 109);
    b.event(10, 0, 110);
    b.scan_loop_end(si);
    b.epilogue();
    return b;
}

}  // namespace binfile_test
