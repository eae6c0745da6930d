// The parameter registry: reading the parameter file, the getters and the listing.
#include "seqlib/params.h"

#include "seqlib/error_codes.h"
#include "fileio/input_file.h"
#include "fileio/replace_file.h"
#include "run_mode.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

ParamRegistry seq_params;

namespace {

// Copies at most max characters of text into out (size max + 1).
void copy_cut(char *out, const char *text, size_t max)
{
    size_t len = strnlen(text, max);
    memcpy(out, text, len);
    out[len] = '\0';
}

// Copies the next whitespace-separated word of *text into out (cut to max characters) and moves
// *text past it.
void take_word(const char **text, char *out, size_t max)
{
    const char *p = *text;
    while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) ++p;
    const char *start = p;
    while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) ++p;
    size_t len = static_cast<size_t>(p - start);
    if (len > max) len = max;
    memcpy(out, start, len);
    out[len] = '\0';
    *text = p;
}

// Listing mode: registers the name; run mode: the value of its last line in the file, or "".
const char *par_lookup(const char *name, int type)
{
    static char value[PAR_VALUE_CHARS + 1];
    value[0] = '\0';
    if (name == nullptr) return value;

    if (seq_run.listing_mode) {
        if (seq_params.count >= PAR_MAX_ENTRIES) {
            seq_error(SEQ_ERR_TOO_MANY_PARAMETERS);
            return value;
        }
        ParamEntry &entry = seq_params.entries[seq_params.count++];
        copy_cut(entry.name, name, PAR_NAME_CHARS);
        entry.value[0] = '\0';
        entry.type = type;
        return value;
    }

    if (!seq_params.loaded) read_par_file();
    char key[PAR_NAME_CHARS + 1];
    copy_cut(key, name, PAR_NAME_CHARS);  // file names are cut the same way
    for (int i = 0; i < seq_params.count; ++i) {
        if (strcasecmp(seq_params.entries[i].name, key) == 0) {
            memcpy(value, seq_params.entries[i].value, sizeof value);
        }
    }
    return value;
}

}  // namespace

void read_par_file()
{
    // Without its parameters a program would compile every value as 0 and report success, so a
    // file that cannot be read ends the run. Only a regular file is read: a FIFO or a device would
    // hold the program up.
    if (seq_run.argument_count < 2 || seq_run.param_path[0] == '\0') {
        seq_error_detail(SEQ_ERR_PARAMETER_FILE, "no parameter file given");
        return;
    }
    InputFile file;
    if (seq_run.param_path_too_long ||
        !input_open(&file, seq_run.param_path, (PAR_MAX_ENTRIES + 1) * PAR_LINE_BYTES)) {
        seq_error_detail(SEQ_ERR_PARAMETER_FILE, "%s (%s)", seq_run.param_path,
                         seq_run.param_path_too_long ? "path too long" : strerror(errno));
        return;
    }

    char line[PAR_LINE_BYTES];
    seq_params.count = 0;
    while (input_gets(line, sizeof line, &file) != nullptr) {
        if (seq_params.count >= PAR_MAX_ENTRIES) {
            input_close(&file);
            seq_error(SEQ_ERR_TOO_MANY_PARAMETERS);
            return;
        }
        ParamEntry &entry = seq_params.entries[seq_params.count++];
        const char *p = line;
        take_word(&p, entry.name, PAR_NAME_CHARS);
        take_word(&p, entry.value, PAR_VALUE_CHARS);
        entry.type = PAR_ILLEGAL;
    }
    const bool failed = input_error(&file);
    input_close(&file);
    if (failed) {
        seq_error_detail(SEQ_ERR_PARAMETER_FILE, "%s (read error)", seq_run.param_path);
        return;
    }
    seq_params.loaded = true;
}

int par_int(const char *name, int *out)
{
    const char *text = par_lookup(name, PAR_INT);
    errno = 0;
    const long n = strtol(text, nullptr, 10);
    if (errno == ERANGE || n > INT_MAX || n < INT_MIN) {
        // A count or register that cannot hold the value would take another one.
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE, "%s = %s (beyond the 32-bit integer range)",
                         name ? name : "", text);
        return 0;
    }
    int value = static_cast<int>(n);
    if (out) *out = value;
    return value;
}

double par_double(const char *name, double *out)
{
    double value = strtod(par_lookup(name, PAR_DOUBLE), nullptr);
    if (out) *out = value;
    return value;
}

bool par_is_number(const char *name)
{
    const char *p = par_lookup(name, PAR_DOUBLE);
    if (*p == '+' || *p == '-') ++p;
    const char *digits = p;
    while (isdigit(static_cast<unsigned char>(*p))) ++p;
    bool any = p > digits;
    if (*p == '.') {
        const char *fraction = ++p;
        while (isdigit(static_cast<unsigned char>(*p))) ++p;
        any = any || p > fraction;
    }
    if (!any) return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        const char *exponent = p;
        while (isdigit(static_cast<unsigned char>(*p))) ++p;
        if (p == exponent) return false;
    }
    return *p == '\0';
}

void par_string(const char *name, char *out, size_t size)
{
    const char *text = par_lookup(name, PAR_STRING);
    if (out == nullptr || size == 0) return;
    copy_cut(out, text, size - 1);
}

void par_units(const char *name, const char *units)
{
    // The units table only serves the listing.
    if (!seq_run.listing_mode || name == nullptr || units == nullptr || units[0] == '\0') return;
    if (seq_params.units_count >= PAR_MAX_ENTRIES) {
        seq_error(SEQ_ERR_TOO_MANY_PARAMETERS);
        return;
    }
    UnitsEntry &entry = seq_params.units[seq_params.units_count++];
    copy_cut(entry.name, name, PAR_NAME_CHARS);
    copy_cut(entry.units, units, PAR_UNITS_CHARS);
}

bool write_par_listing()
{
    static const char *const kTypeNames[] = {"illegal type", "int", "double", "string"};
    // A path that was too long or is empty names no file the host could read.
    if (seq_run.param_path_too_long || seq_run.param_path[0] == '\0') return false;
    const char *listing_path = seq_run.param_path;
    char units_path[SEQ_PATH_CHARS + 8];
    snprintf(units_path, sizeof units_path, "%s.units", listing_path);

    // Both files are written in full before either replaces its older version, so the host never
    // finds a new listing beside old units, nor a cut file. Error 31 names the file and the reason.
    ReplacementFile listing, units;
    const auto refuse = [](const ReplacementFile &file, const char *path) {
        seq_error_detail(SEQ_ERR_LISTING_FILE, "%s (%s)", path, replacement_reason(&file, errno));
        return false;
    };
    errno = 0;
    if (!replacement_open(&listing, listing_path)) return refuse(listing, listing_path);
    for (int i = 0; i < seq_params.count; ++i) {
        const ParamEntry &entry = seq_params.entries[i];
        int type = (entry.type >= PAR_INT && entry.type <= PAR_STRING) ? entry.type : 0;
        fprintf(listing.file, "%-16s %10s\n", entry.name, kTypeNames[type]);
    }
    if (!replacement_close(&listing)) return refuse(listing, listing_path);

    if (!replacement_open(&units, units_path)) {
        replacement_discard(&listing);
        return refuse(units, units_path);
    }
    for (int i = 0; i < seq_params.units_count; ++i) {
        fprintf(units.file, "%-16s %-16s\n", seq_params.units[i].name, seq_params.units[i].units);
    }
    if (!replacement_close(&units)) {
        replacement_discard(&listing);
        return refuse(units, units_path);
    }
    if (!replacement_commit(&listing)) {
        replacement_discard(&units);
        return refuse(listing, listing_path);
    }
    return replacement_commit(&units) || refuse(units, units_path);
}

void par_list_exit()
{
    if (!seq_run.listing_mode) return;
    // A failed write has reported error 31 with its reason; a path that names no file has not.
    if (!write_par_listing()) {
        seq_error(SEQ_ERR_LISTING_FILE);
        return;
    }
    printf("EXIT\n");
    fflush(stdout);
    exit(0);
}

void params_reset()
{
    seq_params.count = 0;
    seq_params.loaded = false;
    seq_params.units_count = 0;
}

int par_truncated(const char *name, double value)
{
    if (value != value) {
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE, "%s = %g (not a number)", name ? name : "", value);
        return 0;
    }
    // INT_MAX + 1 and INT_MIN - 1 are exact doubles; everything strictly between truncates into range.
    if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0)) {
        seq_error_detail(SEQ_ERR_PARAMETER_RANGE, "%s = %g (beyond the 32-bit integer range)",
                         name ? name : "", value);
        return 0;
    }
    return static_cast<int>(value);
}
