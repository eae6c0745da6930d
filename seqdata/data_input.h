/* The data set to extract from: the host's current one through the data link (Brova's C
 * interface, platform/brova/brova.h), or a MAT-file that matexport wrote, read with libmatio.
 * Each reader gives the complex points or throws DataError with one line for the user.
 */
#ifndef SEQDATA_DATA_INPUT_H
#define SEQDATA_DATA_INPUT_H

#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

namespace seqdata {

class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using DataSet = std::vector<std::complex<double>>;

// The host's current data set; DataError when there is none or the link refuses it.
DataSet read_data_link();

// The field data of the structure spectrum1 in a MAT-file that matexport wrote; DataError when
// the file is missing, damaged or not one of the suite's.
DataSet read_mat_file(const std::string &path);

}  // namespace seqdata

#endif
