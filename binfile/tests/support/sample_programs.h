/* Three small compiled programs written by the test-side builder, shaped like the sequence
 * programs they stand for: a single-pulse program, a CPMG echo train with a counted loop, and a
 * pulsed-gradient spin echo whose gradient pulses come from table memory. Their timing constants
 * are public so that tests can state the relations the timeline must show. */
#ifndef BINFILE_TESTS_SAMPLE_PROGRAMS_H
#define BINFILE_TESTS_SAMPLE_PROGRAMS_H

#include "program_builder.h"

#include <cstdint>
#include <vector>

namespace binfile_test {

// Shared settings (microseconds): TXE lead 5, P90 10, DEAD 20, dwell 10 (SW 100 kHz), and an
// acquisition lead of 12.5 overhead + 8 dropped points x 10 = 92.5.
inline constexpr double kTxe = 5, kP90 = 10, kDead = 20, kDwell = 10, kLead = 92.5;

// fid: RD 100 ms, SI 1024, NS 16, DS 4, list 1 "0213" for pulse and receiver, trigger off.
inline constexpr double kFidRdUs = 100000;
inline constexpr int kFidSi = 1024;
ProgramBuilder fid_like(int hardware_type = 4, bool trigger = false);

// cpmg: TAU 1000, 8 echoes of SI 128, lists "0213", "1122", "0213".
inline constexpr double kTau = 1000;
inline constexpr int kEchoes = 8, kCpmgSi = 128;
ProgramBuilder cpmg_like(int echoes = kEchoes);

// pgse: 90 pulse, D1 100, ramp-up X over GRT 200, plateau D3 1000, ramp-down; 180 pulse of 20,
// then the same on X (1000) and Y (-500) together; square pulses on Z; acquisition of SI 256.
inline constexpr double kGrt = 200, kD1 = 100, kD3 = 1000, kP180 = 20;
inline constexpr int32_t kG1 = 1000, kG2Y = -500, kGz = 300;
ProgramBuilder gradient_like();

// The 32-sample ramp 0 .. 32767 (sample i = i / 31 x 32767, truncated).
std::vector<int32_t> ramp_up_samples();

}  // namespace binfile_test

#endif
