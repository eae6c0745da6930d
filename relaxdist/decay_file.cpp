// Reading a decay through the fitting tool's reader of X-Y text.
#include "measurement.h"

#include <cstdio>

#include "curvan/data_reader.h"
#include "curvan/data_text.h"
#include "curvan/run_error.h"

namespace relaxdist {
namespace {

// "%.10g" gives at most ten significant digits with trailing zeros dropped, so -0.5 prints as
// "-0.5" and not with fixed decimals.
std::string shortest(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

}  // namespace

// Reads through the shared pages when they are given, and from the path otherwise. curvan's
// RunError is rethrown as InputError, so callers catch one type.
Measurement read_decay_file(const std::string &path, curvan::TextPages *pages)
{
    Measurement m;
    std::vector<double> y;
    try {
        curvan::DataText text = pages ? curvan::DataText(path, *pages) : curvan::DataText(path);
        curvan::DataReader file(text);
        // Each line gives X then Y; the rest of the line is ignored (as curvan's loader reads).
        while (!file.AtEnd()) {
            const double x = file.ReadNumber();
            const double value = file.ReadNumber();
            m.first.push_back(x);
            y.push_back(value);
            // Skipping the rest of the line means extra columns after X and Y are ignored.
            file.SkipLine();
        }
    } catch (const curvan::RunError &e) {
        throw InputError(e.what());
    }
    // An empty file is reported here, before check_measurement counts the points.
    if (m.first.empty()) throw InputError("No data points in the file");
    // Copies the collected values into the Eigen signal vector, in the same order as the X values
    // in first.
    m.signal = Eigen::Map<const Eigen::VectorXd>(y.data(), static_cast<Eigen::Index>(y.size()));
    check_measurement(m);
    return m;
}

void check_measurement(const Measurement &m)
{
    const char *what = m.is_map() ? "rows" : "points";
    // For a map, first holds one value per row and second holds the times of its first line, so
    // both must reach kFewestPoints.
    if (m.first.size() < kFewestPoints)
        throw InputError("too few " + std::string(what) + ": " + std::to_string(m.first.size()) + ", at least " +
                         std::to_string(kFewestPoints) + " are needed");
    if (m.is_map() && m.second.size() < kFewestPoints)
        throw InputError("too few times on the first line: " + std::to_string(m.second.size()) + ", at least " +
                         std::to_string(kFewestPoints) + " are needed");
    for (std::size_t i = 0; i < m.first.size(); ++i)
        if (m.first[i] < 0.0)
            throw InputError((m.is_map() ? "row " : "point ") + std::to_string(i + 1) + ": X " + shortest(m.first[i]) +
                             " is below zero");
    for (std::size_t i = 0; i < m.second.size(); ++i)
        if (m.second[i] < 0.0)
            throw InputError("time " + std::to_string(i + 1) + " of the first line is below zero");
    if (m.signal.cwiseAbs().maxCoeff() == 0.0) throw InputError("the signal is zero throughout");
    if (!m.signal.allFinite()) throw InputError("a signal value is not finite");
}

}  // namespace relaxdist
