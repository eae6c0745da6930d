// A series of runs into one table (series.h).
#include "series.h"

#include "b_value.h"
#include "command_options.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace seqdata {
namespace {

// A reading on the run of the largest value must exceed this many noise deviations in magnitude
// before its sign may turn the series phase by half a turn.
constexpr double kSignRunNoises = 5.0;

SeriesError run_error(const Run &run, const std::string &what)
{
    return SeriesError("value " + run.value_text + ": " + what);
}

// The largest magnitude among a run's picks, and that pick's mean.
std::complex<double> strongest_pick(const Run &run, const std::vector<Pick> &picks)
{
    // Starts at 0, so an empty pick list gives 0; the strict comparison keeps the earlier pick
    // when magnitudes tie.
    std::complex<double> best = 0.0;
    for (const Pick &p : picks) {
        std::complex<double> sum = 0.0;
        for (std::size_t i : p.points) sum += run.data[i];
        sum /= static_cast<double>(p.points.size());
        if (std::abs(sum) > std::abs(best)) best = sum;
    }
    return best;
}

}  // namespace

double run_b_value(const Run &run, const BCalibration &calibration)
{
    // Only the first window marked as an echo counts; its top time ends the b-value integral.
    for (const Window &w : run.windows.windows)
        if (w.echo) return b_value(run.timing, w.top_s, calibration.t_per_m, calibration.gamma_hz_per_t);
    throw run_error(run, "the program forms no echo in its windows, so it has no b-value");
}

double series_phase_deg(const std::vector<Run> &runs, const ExtractOptions &options)
{
    // An explicit phase wins over every other option; phase_none or an empty series gives 0
    // without reading any data.
    if (options.phase_deg) return *options.phase_deg;
    if (options.phase_none || runs.empty()) return 0.0;
    std::size_t strongest = 0, largest_value = 0;
    // Starting below any magnitude makes run 0 the strongest even when all signals are 0; strict
    // comparisons keep the first run on ties.
    double most = -1.0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const double signal = std::abs(strongest_pick(runs[r], choose_points(runs[r].windows, options)));
        if (signal > most) {
            most = signal;
            strongest = r;
        }
        if (runs[r].value > runs[largest_value].value) largest_value = r;
    }
    const Run &s = runs[strongest];
    double phase = auto_phase_deg(s.data, choose_points(s.windows, options), s.windows);
    const Run &l = runs[largest_value];
    // The noise is measured on the same run whose sign is tested, at the phase found on the
    // strongest run.
    const double noise = noise_deviation(l.data, l.windows, phase);
    // Rotating the strongest pick by minus the phase puts the in-phase signal on the real axis, so
    // its sign is the sign the table would show.
    const double read = (strongest_pick(l, choose_points(l.windows, options)) * std::polar(1.0, -phase * std::numbers::pi / 180.0)).real();
    // The turn moves toward 0, e.g. 63 becomes -117 and -150 becomes 30.
    if (std::abs(read) > kSignRunNoises * noise && read < 0.0) phase += phase > 0.0 ? -180.0 : 180.0;
    return phase;
}

SeriesTable assemble_series(const std::vector<Run> &runs, XKind x_kind, const ExtractOptions &options,
                            const BCalibration &calibration)
{
    SeriesTable table;
    // Every run is checked before the phase is sought, so series_phase_deg reads only data whose
    // size matches its windows; a DataError is rethrown with the run's value.
    for (const Run &run : runs) {
        if (run.windows.windows.empty()) throw run_error(run, "the program acquires nothing");
        try {
            check_size(run.data, run.windows);
        } catch (const DataError &e) {
            throw run_error(run, e.what());
        }
    }
    table.phase_deg = series_phase_deg(runs, options);
    std::size_t picks_per_run = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const Run &run = runs[r];
        std::vector<Pick> picks = choose_points(run.windows, options);
        // A train's echo times count from its read pulse: after an inversion (ircpmg), from the
        // pulse the inversion time ends at, so that every inversion time gives the same times.
        const double read_pulse_s = std::max(0.0, inversion_time_s(run.timing));
        for (Pick &p : picks) p.x_s -= read_pulse_s;
        // The first run fixes the point count and whether the table is a train; every later run is
        // held to it.
        if (r == 0) {
            picks_per_run = picks.size();
            table.train = picks.size() > 1;
            if (table.train)
                for (const Pick &p : picks) table.echo_times_s.push_back(p.x_s);
        } else if (picks.size() != picks_per_run) {
            throw run_error(run, "the run gives " + std::to_string(picks.size()) + " points where the first gave " +
                                     std::to_string(picks_per_run) + "; a series takes runs of one shape");
        } else if (table.train) {
            // One line of echo times heads the table: every train must share it (to a tenth of a dwell).
            for (std::size_t p = 0; p < picks.size(); ++p) {
                const double dwell = run.windows.windows[picks[p].window].dwell_s;
                // With a dwell of 2 us, echo times may differ from the first run's by at most 0.2
                // us.
                if (std::abs(picks[p].x_s - table.echo_times_s[p]) > 0.1 * dwell)
                    throw run_error(run, "echo " + std::to_string(p + 1) + " of the train lies at " +
                                             number_text(picks[p].x_s) + " s where the first run's lies at " +
                                             number_text(table.echo_times_s[p]) +
                                             " s; a two-dimensional table takes trains of the same echo times");
            }
        }
        // XKind::Value keeps the run's own value; the other kinds replace it from the program.
        double x = run.value;
        if (x_kind == XKind::InversionTime) {
            x = inversion_time_s(run.timing);
            if (x < 0.0)
                throw run_error(run, "the program has no inversion pulse (of 135 degrees or more) before its read "
                                     "pulse, so it has no inversion time");
        } else if (x_kind == XKind::BValue) {
            x = run_b_value(run, calibration);
        }
        table.x.push_back(x);
        // Each row is read at the one series phase, so runs keep their relative signs.
        table.y.push_back(pick_values(run.data, picks, table.phase_deg, options.part));
        table.noise.push_back(noise_deviation(run.data, run.windows, table.phase_deg));
    }
    return table;
}

std::string series_text(const SeriesTable &table)
{
    std::string out;
    // The echo-time line is written only for a train; a table with no runs and no train gives an
    // empty string.
    if (table.train) {
        for (std::size_t i = 0; i < table.echo_times_s.size(); ++i)
            out += (i ? " " : "") + number_text(table.echo_times_s[i]);
        out += '\n';
    }
    for (std::size_t r = 0; r < table.x.size(); ++r) {
        out += number_text(table.x[r]);
        for (double v : table.y[r]) out += ' ' + number_text(v);
        out += '\n';
    }
    return out;
}

}  // namespace seqdata
