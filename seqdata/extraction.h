/* From a data set and the program's windows to X-Y data: which points are read (the echo top of
 * each window, the mean of N points centred on it, its first point, or every point), the one
 * zero-order phase that puts the signal into the real part, and the noise deviation.
 *
 * The phase (auto): the angle that puts the sum of the squared points read (and their neighbours
 * within 4 points, so that one window still gives a steady phase at low signal) on the real axis,
 * halved; squaring makes points of either sign pull the same way, so that an inversion-recovery
 * series keeps its sign. Of the two angles half a turn apart, the one that makes the strongest
 * point read positive is taken. The noise deviation: the spread of the imaginary part of every
 * point of every window after the phase is applied: the points further than 3 robust deviations
 * (from the median absolute deviation) from the median are left out, which keeps the points that
 * carry signal in the imaginary part (an offset resonance's FID) from counting as noise.
 */
#ifndef SEQDATA_EXTRACTION_H
#define SEQDATA_EXTRACTION_H

#include "data_input.h"
#include "echo_tops.h"

#include <optional>
#include <string>
#include <vector>

namespace seqdata {

enum class PointChoice { Top, Mean, First, All };
enum class Part { Real, Magnitude };

struct ExtractOptions {
    PointChoice points = PointChoice::Top;
    int mean_points = 1;                 // N of "mean N"
    std::optional<double> phase_deg;     // given; auto when empty
    bool phase_none = false;             // "none": the data as they are (phase 0)
    Part part = Part::Real;
};

// One X-Y point: X the signal time in s from the centre of the first RF pulse, and the indices
// of the data-set points that make it (their mean).
struct Pick {
    double x_s = 0.0;
    std::vector<std::size_t> points;
    std::size_t window = 0;  // the window they lie in
};

// The picks of a program's windows; an empty mean or a mean wider than a window is refused with
// std::invalid_argument.
std::vector<Pick> choose_points(const ProgramWindows &windows, const ExtractOptions &options);

// The auto phase in degrees (-180, 180] of these picks in the data; 0 when they are all 0.
double auto_phase_deg(const DataSet &data, const std::vector<Pick> &picks, const ProgramWindows &windows);

// The noise deviation of the real or imaginary part of one point, from every window's points.
double noise_deviation(const DataSet &data, const ProgramWindows &windows, double phase_deg);

// The Y values of the picks with this phase: the real part (or the magnitude) of their means.
std::vector<double> pick_values(const DataSet &data, const std::vector<Pick> &picks, double phase_deg, Part part);

struct Extraction {
    std::vector<double> x, y;
    double phase_deg = 0.0;
    double noise = 0.0;
};

// The whole extraction; throws DataError when the data set's size does not match the program.
Extraction extract(const DataSet &data, const ProgramWindows &windows, const ExtractOptions &options);

// The check that a data set belongs to the program: its point count, or DataError.
void check_size(const DataSet &data, const ProgramWindows &windows);

}  // namespace seqdata

#endif
