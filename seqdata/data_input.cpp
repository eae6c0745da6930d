// Reading a data set from the data link or from a MAT-file (data_input.h).
#include "data_input.h"

#include "brova/brova.h"

#include <matio.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace seqdata {
namespace {

// The most points the data link serves (and matexport exports).
constexpr int32_t kDataLinkMaxPoints = 262144;

// libmatio reports what it finds wrong through a log function; its text goes into our message
// instead of onto standard error.
std::string matio_message;

// The log level is ignored; each message replaces the one before, so only the last is kept.
void keep_matio_message(int, char *message)
{
    if (message != nullptr) matio_message = message;
}

// With this deleter, a unique_ptr closes the file on every throw below.
struct MatFileCloser {
    void operator()(mat_t *mat) const { Mat_Close(mat); }
};
struct MatVarFreer {
    void operator()(matvar_t *var) const { Mat_VarFree(var); }
};

}  // namespace

DataSet read_data_link()
{
    // The destructor closes the link on return and on throw alike, also when present is 0.
    struct Link {
        int32_t present = TessoraDataLink();
        ~Link() { CloseNMRDataLink(); }
    } link;
    if (link.present == 0) throw DataError("there is no current data set (the data link holds none)");
    // Buffers of the largest size the link serves; GetData returns how many points it filled.
    std::vector<double> real(kDataLinkMaxPoints), imag(kDataLinkMaxPoints);
    const int32_t n = GetData(kDataLinkMaxPoints, real.data(), imag.data());
    if (n < 0) throw DataError("the data link refuses the current data set");
    // n = 0 gives an empty data set.
    DataSet data(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = {real[i], imag[i]};
    return data;
}

DataSet read_mat_file(const std::string &path)
{
    // stat runs first, so a missing file or a directory gets the system's reason before libmatio
    // sees it.
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        throw DataError(path + ": cannot be read (" + std::strerror(errno) + ")");
    if (!S_ISREG(info.st_mode)) throw DataError(path + ": not a regular file");

    // The log function is installed on every call, and the message is cleared, so no earlier
    // file's message is reported.
    Mat_LogInitFunc("seqdata", keep_matio_message);
    matio_message.clear();
    const std::string not_ours = path + ": not a MAT-file of matexport's";
    std::unique_ptr<mat_t, MatFileCloser> mat(Mat_Open(path.c_str(), MAT_ACC_RDONLY));
    if (!mat) throw DataError(not_ours + " (libmatio cannot open it as a MAT-file)");
    // Only level 5 files are read; other MAT-file versions are refused here.
    if (Mat_GetVersion(mat.get()) != MAT_FT_MAT5) throw DataError(not_ours + " (not a level 5 MAT-file)");
    std::unique_ptr<matvar_t, MatVarFreer> spectrum(Mat_VarRead(mat.get(), "spectrum1"));
    if (!spectrum) {
        // A null variable with a logged message means the read failed; without one, the variable
        // is absent.
        if (!matio_message.empty()) throw DataError(path + ": damaged (" + matio_message + ")");
        throw DataError(not_ours + " (it holds no variable spectrum1)");
    }
    if (spectrum->class_type != MAT_C_STRUCT)
        throw DataError(not_ours + " (spectrum1 is not a structure)");
    // Index 0 is the structure array's first element.
    matvar_t *field = Mat_VarGetStructFieldByName(spectrum.get(), "data", 0);
    if (field == nullptr) throw DataError(not_ours + " (spectrum1 has no field data)");
    // Accepts a 1 x n or 0 x n row; data may be null only when the row is empty.
    if (field->class_type != MAT_C_DOUBLE || field->rank != 2 || field->dims[0] > 1 ||
        (field->dims[1] > 0 && field->data == nullptr))
        throw DataError(not_ours + " (spectrum1.data is not a row of double numbers)");
    // Example: 1 x 1024 gives 1024 points; 0 x 5 and 1 x 0 give none.
    const std::size_t n = field->dims[0] == 0 ? 0 : field->dims[1];
    if (n > static_cast<std::size_t>(kDataLinkMaxPoints))
        throw DataError(not_ours + " (spectrum1.data holds " + std::to_string(n) + " points, more than any data set)");
    DataSet data(n);
    // Complex data comes as split real and imaginary arrays; a real row gets imaginary parts of 0.
    if (n > 0 && field->isComplex) {
        const auto *split = static_cast<const mat_complex_split_t *>(field->data);
        const auto *re = static_cast<const double *>(split->Re);
        const auto *im = static_cast<const double *>(split->Im);
        for (std::size_t i = 0; i < n; ++i) data[i] = {re[i], im[i]};
    } else if (n > 0) {
        const auto *re = static_cast<const double *>(field->data);
        for (std::size_t i = 0; i < n; ++i) data[i] = {re[i], 0.0};
    }
    return data;
}

}  // namespace seqdata
