// matexport: saves the data set that the host application currently holds as a MAT-file
// "<name>.mat" in the installation's data folder, as the structure "spectrum1".
//
// Usage: matexport name
// The sweep width comes from the receiver's digital-filter file named by the host's "filter"
// parameter, the spectrometer frequency from its "sf" parameter. Exit status: 1 when the name is
// missing, 2 when the name is refused, the installation folder is missing, the data link hands
// over an impossible point count, or the file cannot be written; 0 otherwise.
#include "brova/brova.h"
#include "brova/data_set_format.h"
#include "filterfile/filter_file.h"
#include "filterfile/filter_numbers.h"
#include "install/install_path.h"
#include "matexport/mat_image.h"
#include "matexport/mat_save.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kExitMissingName = 1;
constexpr int kExitFailed = 2;

// The data link fills the first N entries; the rest of the arrays is never touched, so the
// memory a run takes follows the data set, not the most points the link may hand over.
constexpr int32_t kReceiveCapacity = static_cast<int32_t>(kDataSetMaxPoints);  // points the link may hand over
double receive_real[kReceiveCapacity];
double receive_imag[kReceiveCapacity];
MatImage image;  // the file's own bytes; its data field is written from the receive arrays

const char *const kDataFolder = kDataSetFolder;
const char kDefaultFilter[] = "1MHZ";
constexpr double kDefaultFrequencyMHz = 20.0;

const char kTitle[] = "Zyr NMR Data";
const char kPulseProgram[] = "pulse1";
const char *const kFieldNames[] = {
    "data",     "sw",          "type",    "sfrq",       "ref",       "ph0",
    "ph1",      "scale",       "shift",   "title",      "pulprog",   "processing",
    "spinrate", "temperature", "is_real", "is_visible", "has_peaks",
};
constexpr uint32_t kFieldCount = sizeof kFieldNames / sizeof kFieldNames[0];
constexpr uint32_t kFieldNameSlot = 32;

// Bytes of the structure after its tag, for N points: flags, dimensions, the name "spectrum1"
// (9 bytes padded to 16), the field-name length, the names, then the fields in order.
constexpr uint32_t structure_bytes(uint32_t points)
{
    return 16 + 16 + (8 + 16) + 8 + (8 + kFieldCount * kFieldNameSlot) + mat_complex_row_bytes(points) +
           8 * kMatDoubleFieldBytes + mat_text_field_bytes(sizeof kTitle - 1) +
           mat_text_field_bytes(sizeof kPulseProgram - 1) + kMatEmptyTextFieldBytes +
           5 * kMatDoubleFieldBytes;
}
static_assert(kFieldCount == 17);
static_assert(structure_bytes(0) == 1728 && structure_bytes(3) == 1776);

// The file name must name a file in the data folder itself.
bool is_plain_name(const char *name)
{
    return name[0] != '\0' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 &&
           strpbrk(name, "/\\") == nullptr;
}

double read_sweep_width()
{
    char filter[128] = "";
    char kind[16] = "";
    const char *name = kDefaultFilter;
    if (GetParameter("filter", filter, kind) != 0) {
        filter[sizeof filter - 1] = '\0';
        name = filter;
    }
    FilterValues values;
    if (!filter_file_read(name, &values)) {
        printf("Using default SW of 1MHz\n");
        return FILTER_DEFAULT_SW_HZ;
    }
    return values.exported_sw_hz;
}

double read_spectrometer_frequency()
{
    char value[32] = "";
    char kind[16] = "";
    if (GetParameter("sf", value, kind) != 0) {
        value[sizeof value - 1] = '\0';
        return leading_decimal(value);  // the same decimal rule as the filter's "SW"
    }
    printf("Using default SF of 20.0\n");
    return kDefaultFrequencyMHz;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        printf("missing filename\n");
        return kExitMissingName;
    }
    const char *name = argv[1];
    if (!is_plain_name(name)) {
        printf("invalid filename \"%s\": give a name without folder\n", name);
        return kExitFailed;
    }
    // Without the installation folder there is no data folder to write to, nor filter to read.
    char problem[4200];
    if (tessora_root_check(problem, sizeof problem) != 0) {
        printf("installation folder %s\n", problem);
        return kExitFailed;
    }

    TessoraDataLink();
    const int32_t points = GetData(kReceiveCapacity, receive_real, receive_imag);
    if (points < 0 || points > kReceiveCapacity) {
        printf("Data link returned an invalid number of points (%d)\n", static_cast<int>(points));
        CloseNMRDataLink();
        return kExitFailed;
    }
    const uint32_t n = static_cast<uint32_t>(points);

    mat_reset(image);
    mat_put_header(image);
    mat_put_tag(image, miMATRIX, structure_bytes(n));
    const uint32_t structure_flags[2] = {mxSTRUCT_CLASS, 0};
    mat_put_element(image, miUINT32, sizeof structure_flags, structure_flags);
    const int32_t structure_dimensions[2] = {1, 1};
    mat_put_element(image, miINT32, sizeof structure_dimensions, structure_dimensions);
    mat_put_element(image, miINT8, 9, "spectrum1");
    mat_put_small_element(image, miINT32, 4, kFieldNameSlot);
    mat_put_tag(image, miINT8, kFieldCount * kFieldNameSlot);
    for (const char *field : kFieldNames) mat_put_field_name(image, field);
    mat_put_complex_row(image, receive_real, receive_imag, n);

    mat_put_double_field(image, read_sweep_width());             // "sw", Hz
    mat_put_double_field(image, 0.0);                            // "type"
    mat_put_double_field(image, read_spectrometer_frequency());  // "sfrq", MHz
    mat_put_double_field(image, 0.0);                            // "ref"
    mat_put_double_field(image, 0.0);                            // "ph0"
    mat_put_double_field(image, 0.0);                            // "ph1"
    mat_put_double_field(image, 1.0);                            // "scale"
    mat_put_double_field(image, 0.0);                            // "shift"
    mat_put_text_field(image, kTitle);                           // "title"
    mat_put_text_field(image, kPulseProgram);                    // "pulprog"
    mat_put_empty_text_field(image);                             // "processing"
    mat_put_double_field(image, 0.0);                            // "spinrate"
    mat_put_double_field(image, 300.0);                          // "temperature", K
    mat_put_double_field(image, 1.0);                            // "is_real"
    mat_put_double_field(image, 1.0);                            // "is_visible"
    mat_put_double_field(image, 0.0);                            // "has_peaks"

    int status = 0;
    const std::string file_name = std::string(name) + ".mat";
    char path[4096];
    if (tessora_path(kDataFolder, file_name.c_str(), path, sizeof path) != 0) {
        printf("cannot write \"%s\" in the data folder: name too long\n", file_name.c_str());
        status = kExitFailed;
    } else if (const char *failure = mat_save(image, path); failure != nullptr) {
        printf("cannot write %s: %s\n", path, failure);
        status = kExitFailed;
    }

    CloseNMRDataLink();
    return status;
}
