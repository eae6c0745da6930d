// Points, phase and noise of a data set read against its program's windows (extraction.h).
#include "extraction.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace seqdata {
namespace {

// Each pick's phase sum takes this many points on either side, kept within the window.
constexpr int kPhaseNeighbours = 4;
constexpr double kMadToDeviation = 1.4826;  // a Gaussian's deviation / its median absolute deviation
// Points farther than this many robust deviations from the median are left out of the noise.
constexpr double kClip = 3.0;
// The variance of a unit Gaussian cut at +-3: 1 - 2 x 3 x phi(3) / erf(3 / sqrt 2).
constexpr double kClippedVariance = 0.97333;

// Multiplying by this rotates by -phase_deg. Example: 90 gives -i, which turns a signal along +i
// onto the positive real axis.
std::complex<double> turn(double phase_deg)
{
    return std::polar(1.0, -phase_deg * std::numbers::pi / 180.0);
}

// Takes a copy, since nth_element reorders it. For an even size, mid is averaged with the largest
// element before it, all of which nth_element leaves no larger than mid. Example: {4,1,3,2} gives
// (3 + 2) / 2 = 2.5. An empty vector gives 0.
double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    double m = *mid;
    if (v.size() % 2 == 0) m = 0.5 * (m + *std::max_element(v.begin(), mid));
    return m;
}


}  // namespace

// Picks come in window order; each holds data-set indices, its time from the excitation, and its
// window.
std::vector<Pick> choose_points(const ProgramWindows &windows, const ExtractOptions &options)
{
    std::vector<Pick> picks;
    for (std::size_t wi = 0; wi < windows.windows.size(); ++wi) {
        const Window &w = windows.windows[wi];
        auto index = [&](int j) { return w.data_offset + static_cast<std::size_t>(j); };
        switch (options.points) {
        case PointChoice::Top: picks.push_back({w.point_s(w.top), {index(w.top)}, wi}); break;
        case PointChoice::First: picks.push_back({w.point_s(0), {index(0)}, wi}); break;
        case PointChoice::All:
            for (int j = 0; j < w.points; ++j) picks.push_back({w.point_s(j), {index(j)}, wi});
            break;
        case PointChoice::Mean: {
            const int n = options.mean_points;
            // n must fit in every window, so one short window refuses the whole choice.
            if (n < 1 || n > w.points)
                throw std::invalid_argument("mean " + std::to_string(n) + ": a window holds " +
                                            std::to_string(w.points) + " points; give 1 to that many");
            // N points centred on the top (one more after it when N is even), kept in the window.
            const int first = std::clamp(w.top - (n - 1) / 2, 0, w.points - n);
            Pick p;
            p.window = wi;
            for (int j = first; j < first + n; ++j) p.points.push_back(index(j));
            // The pick's time is halfway between its first and last points.
            p.x_s = 0.5 * (w.point_s(first) + w.point_s(first + n - 1));
            picks.push_back(std::move(p));
            break;
        }
        }
    }
    return picks;
}

// Squaring doubles each point's phase, so signal at phi and phi + 180 adds rather than cancels;
// half the sum's angle gives the phase up to 180 degrees, and the strongest picked point settles
// which of the two.
double auto_phase_deg(const DataSet &data, const std::vector<Pick> &picks, const ProgramWindows &windows)
{
    std::complex<double> squares = 0.0;
    std::complex<double> strongest = 0.0;
    for (const Pick &p : picks)
        for (std::size_t i : p.points) {
            const Window &w = windows.windows[p.window];
            // The min keeps i - 4 from wrapping below zero for the first points of the data set.
            const std::size_t from = std::max(w.data_offset, i - std::min<std::size_t>(i, kPhaseNeighbours));
            const std::size_t to = std::min(w.data_offset + static_cast<std::size_t>(w.points), i + kPhaseNeighbours + 1);
            for (std::size_t j = from; j < to; ++j) squares += data[j] * data[j];
            if (std::abs(data[i]) > std::abs(strongest)) strongest = data[i];
        }
    // With all-zero neighbourhoods, the phase is 0.
    if (squares == 0.0) return 0.0;
    // std::arg lies in (-180, 180], so this lies in (-90, 90].
    double phase = 0.5 * std::arg(squares) * 180.0 / std::numbers::pi;
    // The shift keeps the result in (-180, 180]. Example: all points at -A give squares A^2 and
    // phase 0; -A stays negative, so the result is 180.
    if ((strongest * turn(phase)).real() < 0.0) phase += phase > 0.0 ? -180.0 : 180.0;
    return phase;
}

// Once phased, the signal lies in the real part, so the imaginary parts of every window point, not
// just the picks, measure the noise.
double noise_deviation(const DataSet &data, const ProgramWindows &windows, double phase_deg)
{
    const std::complex<double> t = turn(phase_deg);
    std::vector<double> imag;
    for (const Window &w : windows.windows)
        for (int j = 0; j < w.points; ++j) imag.push_back((data[w.data_offset + static_cast<std::size_t>(j)] * t).imag());
    // A first, robust estimate from the median absolute deviation; then the deviation of the
    // points within 3 of it (the signal's outliers left out), corrected for the Gaussian's tails
    // beyond 3, which is as steady as the plain deviation of pure noise.
    const double centre = median(imag);
    std::vector<double> distance(imag.size());
    for (std::size_t i = 0; i < imag.size(); ++i) distance[i] = std::abs(imag[i] - centre);
    const double robust = kMadToDeviation * median(std::move(distance));
    // A median absolute deviation of 0 (over half the points share the value) gives 0. Otherwise
    // at least half the points lie within the clip, so n below is never 0.
    if (robust == 0.0) return 0.0;
    double sum = 0.0, squares = 0.0;
    std::size_t n = 0;
    for (double v : imag)
        if (std::abs(v - centre) <= kClip * robust) {
            sum += v;
            squares += v * v;
            ++n;
        }
    const double mean = sum / static_cast<double>(n);
    // The population variance of the kept points, with rounding below 0 held at 0, scaled up by
    // the variance that clipping removed.
    return std::sqrt(std::max(0.0, squares / static_cast<double>(n) - mean * mean) / kClippedVariance);
}

std::vector<double> pick_values(const DataSet &data, const std::vector<Pick> &picks, double phase_deg, Part part)
{
    const std::complex<double> t = turn(phase_deg);
    std::vector<double> y;
    y.reserve(picks.size());
    for (const Pick &p : picks) {
        std::complex<double> sum = 0.0;
        for (std::size_t i : p.points) sum += data[i];
        // The points are averaged as complex numbers before the magnitude or real part is taken;
        // Magnitude ignores the phase.
        const std::complex<double> mean = sum / static_cast<double>(p.points.size());
        y.push_back(part == Part::Magnitude ? std::abs(mean) : (mean * t).real());
    }
    return y;
}

void check_size(const DataSet &data, const ProgramWindows &windows)
{
    if (windows.windows.empty()) throw DataError("the program acquires nothing");
    // The data set must hold exactly one scan's points as the simulated program lays them out.
    if (data.size() != windows.points_per_scan)
        throw DataError("the data set holds " + std::to_string(data.size()) + " points; the program acquires " +
                        std::to_string(windows.points_per_scan) + " (a data set of another program?)");
}

// The size check comes first, because every step below indexes data by window offsets. A given
// angle wins over none, and none over auto; with none, phase_deg keeps the value Extraction starts
// with. Noise and values both use the chosen phase.
Extraction extract(const DataSet &data, const ProgramWindows &windows, const ExtractOptions &options)
{
    check_size(data, windows);
    const std::vector<Pick> picks = choose_points(windows, options);
    Extraction e;
    if (options.phase_deg)
        e.phase_deg = *options.phase_deg;
    else if (!options.phase_none)
        e.phase_deg = auto_phase_deg(data, picks, windows);
    e.noise = noise_deviation(data, windows, e.phase_deg);
    e.y = pick_values(data, picks, e.phase_deg, options.part);
    for (const Pick &p : picks) e.x.push_back(p.x_s);
    return e;
}

}  // namespace seqdata
