/* A series of runs, one per value of the varied parameters, turned into one table: each run's
 * data set read against its own program (its windows, echo tops and timing), one phase for the
 * whole series, and the X of each run (the value, the inversion time or the b-value).
 *
 * The phase of the series (auto): found on the run with the most signal (extraction.h); of the
 * two angles half a turn apart, the one that makes the run of the largest value read positive -
 * the run nearest to equilibrium in an inversion-recovery series - unless that run's signal is
 * within 5 noise deviations of 0 (a diffusion series' strongest attenuation), when the run with
 * the most signal reads positive. Every run then keeps its sign.
 *
 * When each run gives one point, the table is "X Y" lines; when each gives a train, a
 * two-dimensional table: the first line the train's echo times in seconds, then one line per
 * value, its X first and the train's amplitudes after it.
 */
#ifndef SEQDATA_SERIES_H
#define SEQDATA_SERIES_H

#include "data_input.h"
#include "echo_tops.h"
#include "extraction.h"
#include "program_timing.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace seqdata {

enum class XKind { Value, InversionTime, BValue };

struct Run {
    std::string value_text;  // as given on the command line
    double value = 0.0;
    ProgramTiming timing;
    ProgramWindows windows;
    DataSet data;
};

// Gradient calibration and nucleus for b-values.
struct BCalibration {
    std::array<double, 3> t_per_m{};  // T/m per unit of gradient output, X Y Z
    double gamma_hz_per_t = 42.577478e6;
};

// A run's problem, told with the run's value: "value 0.25: ...".
class SeriesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SeriesTable {
    bool train = false;
    std::vector<double> echo_times_s;       // of a train
    std::vector<double> x;                  // one per run
    std::vector<std::vector<double>> y;     // one row per run
    double phase_deg = 0.0;
    std::vector<double> noise;              // per run
};

// The b-value of a run: to the top of its first echo (the gradient echo of a train).
double run_b_value(const Run &run, const BCalibration &calibration);

double series_phase_deg(const std::vector<Run> &runs, const ExtractOptions &options);

SeriesTable assemble_series(const std::vector<Run> &runs, XKind x_kind, const ExtractOptions &options,
                            const BCalibration &calibration);

std::string series_text(const SeriesTable &table);

}  // namespace seqdata

#endif
