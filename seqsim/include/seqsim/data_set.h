/* The data set that the data link serves as the host's current one: the complex points in
 * "current.dat" and the parameters in "current.par", both in the installation's data folder
 * "!!data" (brova/data_set_format.h, whose names, point cap and number format are used here).
 * Points are written in the shortest decimal form that reads back as the same double, so that the
 * exporter gets them bit for bit.
 */
#ifndef SEQSIM_DATA_SET_H
#define SEQSIM_DATA_SET_H

#include "seqsim/result_files.h"

#include "brova/data_set_format.h"

#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace seqsim {

// The most points the data link hands over.
inline constexpr std::size_t kDataLinkMaxPoints = kDataSetMaxPoints;

struct DataSetDescription {
    std::vector<std::string> comments;                            // "# " lines at the head of current.dat
    std::vector<std::pair<std::string, std::string>> parameters;  // name, one-word value
    std::vector<std::string> parameter_comments;                  // "# " lines at the end of current.par
};

std::string data_points_text(std::span<const std::complex<double>> points,
                             const std::vector<std::string> &comments);
std::string data_parameters_text(const DataSetDescription &description);

// The names of the data set's two files in the data folder: the points, then the parameters.
inline constexpr const char *kDataSetFileNames[] = {kDataSetPointsFile, kDataSetParametersFile};

// The two files in the data folder of the installation, the points' text written piece by piece
// as write_files writes it (so `points` must outlive the writing); throws OutputError when the
// folder or the names cannot be formed.
std::vector<OutputFile> data_set_files(std::span<const std::complex<double>> points,
                                       const DataSetDescription &description);

// The data folder itself, in the spelling found in the installation folder. The data set's files
// are renamed into place under an exclusive lock on it (write_files), and the data link opens
// them under a shared one, so that it never serves the points of one run with the parameters of
// another. Throws OutputError like data_set_files.
std::string data_folder();

// A parameter value as one word: runs of white space and of control characters become "_", an
// empty text "-".
std::string one_word(const std::string &text);

// Text for a "# " comment line of either file: each control character but the tab (a line break
// above all, which would end the comment and leave the rest as a line the data link refuses) is
// written as \xNN, so the text stays one line.
std::string comment_text(std::string_view text);

// The shortest decimal number in MHz that the sequence library turns into this 32-bit tuning
// word (frequency x 10^6 / clock x (2^32 - 1), truncated): the frequency as a user would have
// written it, where the word itself gives it only to about 0.1 Hz.
std::string frequency_from_tuning_word(uint32_t word, double clock_hz);

}  // namespace seqsim

#endif
