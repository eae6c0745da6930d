// Shape files in the folder "shapes" and loading a gradient shape by name.
#include "seqlib/shape_files.h"

#include "seqlib/error_codes.h"
#include "install/install_path.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLineChars = 256;  // longer lines are read in pieces; the first piece counts

// Skips the rest of a line that did not fit into the buffer.
void skip_rest_of_line(InputFile *file)
{
    int c;
    while ((c = input_getc(file)) != EOF && c != '\n') {}
}

}  // namespace

bool open_shape_file(InputFile *file, const char *name)
{
    // The bare name is checked first: "..", which would pass as the file name "...txt", and any
    // separator must never reach a file outside the shapes folder.
    char path[4096];
    char file_name[512];
    if (name == nullptr || tessora_path("shapes", name, path, sizeof path) != 0 ||
        snprintf(file_name, sizeof file_name, "%s.txt", name) >= static_cast<int>(sizeof file_name) ||
        tessora_path("shapes", file_name, path, sizeof path) != 0) {
        seq_error(SEQ_ERR_SHAPE_NOT_FOUND);
        return false;
    }
    if (!input_open(file, path, SHAPE_FILE_MAX_BYTES)) {
        seq_error(SEQ_ERR_SHAPE_NOT_FOUND);
        return false;
    }
    return true;
}

bool read_shape_line(InputFile *file, double *values, int columns)
{
    char line[kLineChars];
    for (;;) {
        if (input_gets(line, sizeof line, file) == nullptr) return false;
        if (strchr(line, '\n') == nullptr) skip_rest_of_line(file);
        const char *p = line;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (*p == '\0') continue;  // blank line

        for (int c = 0; c < columns; ++c) {
            char *end = nullptr;
            const double value = strtod(p, &end);
            if (end == p || !std::isfinite(value)) {
                seq_error(SEQ_ERR_SHAPE_LINE_NOT_A_NUMBER);
                return false;
            }
            values[c] = value;
            p = end;
        }
        return true;
    }
}

void load_shape(Shape *out, const char *name)
{
    if (const Shape *builtin = builtin_shape(name)) {
        *out = *builtin;
        return;
    }
    InputFile file;
    if (!open_shape_file(&file, name)) return;

    static double values[SHAPE_MAX_SAMPLES];
    int count = 0;
    double largest = 0;
    double value;
    bool too_long = false;
    while (read_shape_line(&file, &value, 1)) {
        if (count == SHAPE_FILE_MAX_LINES) {
            too_long = true;
            break;
        }
        values[count++] = value;
        if (std::fabs(value) > largest) largest = std::fabs(value);
    }
    input_close(&file);
    if (count == 0 || too_long) {
        seq_error(SEQ_ERR_SHAPE_NOT_FOUND);
        return;
    }
    for (int i = 0; i < count; ++i) {
        out->samples[i] = largest > 0 ? static_cast<int32_t>(values[i] / largest * SHAPE_FULL_SCALE) : 0;
    }
    out->count = count;
}
