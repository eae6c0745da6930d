// What relaxdist inverts: a decay (X-Y points) or a map (a first-dimension value per row, a time
// per column). A decay is held as a map of one column whose time is 0.
#ifndef RELAXDIST_MEASUREMENT_H
#define RELAXDIST_MEASUREMENT_H

#include <stdexcept>
#include <string>
#include <vector>

#include <Eigen/Dense>

namespace curvan {
class TextPages;
}

namespace relaxdist {

struct Measurement {
    std::vector<double> first;   // X of a decay; the first value of each row of a map
    std::vector<double> second;  // the times of a map's first line (s); empty for a decay
    Eigen::MatrixXd signal;      // first.size() rows, max(1, second.size()) columns
    bool is_map() const { return !second.empty(); }
};

// A data file that cannot be inverted; the message is one line, without the file's name.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fewest points of a decay (and rows or times of a map) worth inverting.
constexpr std::size_t kFewestPoints = 4;

// X-Y text as curvan reads it (curvan/data_reader.h: the same numbers, the same "Invalid input"),
// X the time in s or the b-value in s/m^2. InputError for a file curvan would refuse, too few
// points, an X below zero, or a signal that is zero throughout.
// pages: where the text is read, kept by a batch's worker from one file to the next; without them
// the text takes pages of its own.
Measurement read_decay_file(const std::string &path, curvan::TextPages *pages = nullptr);

// The map file: its first line the second dimension's times (s), separated by blanks; then one
// line per first-dimension value, that value first (an inversion time in s or a b-value in
// s/m^2), then one amplitude per time of the first line. Blank lines are skipped; numbers are
// decimal reals as in the decay files. InputError with the line (and field) of the first fault.
Measurement read_map_file(const std::string &path, curvan::TextPages *pages = nullptr);
Measurement parse_map_text(const std::string &text);

// The checks common to both: sizes, no value below zero, a signal not zero throughout.
void check_measurement(const Measurement &m);

}  // namespace relaxdist

#endif
