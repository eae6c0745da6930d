/* A whole simulated experiment: the compiled program run pass by pass by the scan machine, as
 * the pulse programmer runs it (the dummy scans, then NS scans, the phase lists stepping on from
 * pass to pass), on the sample's spins; the stored scans added into the data set of A points
 * (word 88), and the receiver noise added once to the sum of the points a scan acquires, with the
 * standard deviation of NS scans (sqrt(NS) x the sample's noise: the sum of NS scans' noise, in
 * distribution). Points that no acquisition fills stay 0, as the prologue cleared them.
 */
#ifndef SEQSIM_SIMULATION_H
#define SEQSIM_SIMULATION_H

#include "seqsim/filter_match.h"
#include "seqsim/run_pass.h"
#include "seqsim/sample.h"

#include "binfile/program.h"

#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace seqsim {

struct SimulationOptions {
    uint64_t seed = 1;
    int64_t max_events = 200'000'000;  // events the scan machine may run, all passes together
};

// One acquisition window of a stored scan, where it lies and where its echo top falls.
struct WindowReport {
    double event_start_us = 0.0;  // the acquisition event, from the start of the pass
    double event_end_us = 0.0;
    double data_start_us = 0.0;   // the data window (the last SI x dwell of the event)
    double first_point_us = 0.0;  // the signal time of point 0: data start - group delay
    double dwell_us = 0.0;
    int points = 0;
    std::size_t data_offset = 0;
    int receiver_phase = 0;
    WindowEcho echo;  // top_point: from point 0, in points
    // In a train (echo_timing.h): where the train's echoes refocus, from the pulse timing, in
    // points from point 0; none outside a train.
    std::optional<double> train_top_point;

    // "echo" when the top lies among the points, "fid" before them, "after" beyond, "none".
    const char *kind() const;
    // The top in points from the window's centre (point SI/2, the centre of the data window).
    double top_from_centre() const { return echo.top_point - 0.5 * points; }
    double top_us() const { return first_point_us + echo.top_point * dwell_us; }
    double point_us(int j) const { return first_point_us + j * dwell_us; }
};

struct Simulation {
    std::string program_name;  // the .bin file's name without its extension
    std::string sample_name;
    int32_t scans = 0;        // NS
    int32_t dummy_scans = 0;  // DS
    int passes = 0;
    std::size_t points_per_scan = 0;  // A, the data set's size
    bool accumulate = false;
    int32_t data_points = 0;  // SI
    double dwell_us = 0.0;
    FilterMatch filter;
    int reference_line = 1;
    std::string frequency_mhz;  // SF, as the reference line's tuning word gives it
    double resonance_offset_hz = 0.0;
    double pass_us = 0.0;               // one pass of the scan loop
    double simulated_s = 0.0;           // every pass, dummy scans included
    double excitation_us = -1.0;        // centre of a pass's first RF pulse; < 0 when it has none
    std::vector<WindowReport> windows;  // of the first stored scan
    std::vector<std::complex<double>> data;
    std::size_t largest_state_count = 0;
    uint64_t seed = 1;
    std::vector<std::string> warnings;
};

// Runs the experiment; throws SimulationError (also for a data set beyond the data link) and
// binfile::Error.
Simulation simulate(const binfile::Program &program, const std::string &program_path, const Sample &sample,
                    const SimulationOptions &options);

}  // namespace seqsim

#endif
