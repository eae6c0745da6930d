/* The host's current data set, as the data link serves it: its folder, its two files, the most
 * points it holds and how its numbers are written. Its writers (the simulator) and its readers
 * (the data link, the exporter) take these from here; the format is described in
 * platform/brova/README.md, beside the link that reads it.
 */
#ifndef TESSORA_BROVA_DATA_SET_FORMAT_H
#define TESSORA_BROVA_DATA_SET_FORMAT_H

#include <charconv>
#include <cstddef>
#include <string>

// The data folder in the installation folder, and the data set's two files in it.
inline constexpr char kDataSetFolder[] = "!!data";
inline constexpr char kDataSetPointsFile[] = "current.dat";      // one complex point a line
inline constexpr char kDataSetParametersFile[] = "current.par";  // one parameter a line

// The most points the data link hands over (and the exporter takes).
inline constexpr std::size_t kDataSetMaxPoints = 262144;

// Appends a value of a point in the shortest decimal form that reads back as the same double
// ("%.17g" or Python's repr serve as well), so that the data set carries each number bit for bit.
inline void append_data_set_number(std::string &out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

#endif
