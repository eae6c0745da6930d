/* Parameters of a sequence program: the registry fed from the parameter file, and the listing.
 *
 * Parameter file: one parameter a line, a name and a value separated by blanks or tabs; names
 * match without regard to case; only the first word after the name is the value; the last line
 * of a name wins; at most 100 lines (blank ones included), error 22 beyond. A line longer than
 * 127 characters is read as several lines. A name the file does not hold reads as an empty value:
 * 0, 0.0 or an empty text. A UTF-8 byte-order mark at the start of the file is skipped. A file
 * that cannot be read (missing, unreadable, not a regular file, or no path given) is error 32, so
 * that a program never compiles every parameter as 0 and reports success. An integer value beyond
 * the 32-bit range is error 34, naming the parameter.
 *
 * Listing mode: every getter registers its name and type and yields 0, 0.0 or an empty text;
 * par_list_exit writes the listing ("%-16s %10s" per parameter: name and "int", "double" or
 * "string") to the given path and the units ("%-16s %-16s") to the path with ".units" appended,
 * prints "EXIT" and ends the process with status 0. Both files are written beside their names and
 * renamed into place; when either cannot be created or fully written (or a name is a folder),
 * error 31 ends the process instead, with no "EXIT" and the older files left as they were.
 */
#ifndef SEQLIB_PARAMS_H
#define SEQLIB_PARAMS_H

#include <cstddef>

constexpr int PAR_NAME_CHARS = 32;                   // longer names are cut
constexpr int PAR_VALUE_CHARS = 34;                  // longer values are cut
constexpr int PAR_UNITS_CHARS = 32;                  // longer units are cut
constexpr int PAR_MAX_ENTRIES = 100;                 // parameter-file lines, registrations, units entries
constexpr int PAR_VALUE_SIZE = PAR_VALUE_CHARS + 1;  // buffer size for par_string
constexpr int PAR_LINE_BYTES = 128;                  // line buffer: a longer line is read as several

enum ParType { PAR_ILLEGAL = 0, PAR_INT = 1, PAR_DOUBLE = 2, PAR_STRING = 3 };

struct ParamEntry {
    char name[PAR_NAME_CHARS + 1];
    char value[PAR_VALUE_CHARS + 1];
    int type;  // ParType; file lines of run mode carry PAR_ILLEGAL
};

struct UnitsEntry {
    char name[PAR_NAME_CHARS + 1];
    char units[PAR_UNITS_CHARS + 1];
};

struct ParamRegistry {
    ParamEntry entries[PAR_MAX_ENTRIES];
    int count;
    bool loaded;  // the parameter file has been read
    UnitsEntry units[PAR_MAX_ENTRIES];
    int units_count;
};

extern ParamRegistry seq_params;

// Getters: register (listing mode) or read (run mode) one parameter; the value is also returned.
// par_int takes the leading decimal integer (0 when there is none), par_double a decimal real.
int par_int(const char *name, int *out);
double par_double(const char *name, double *out);
// Run mode: whether the parameter's value is wholly one decimal number (sign, digits, point,
// exponent); a missing value, "abc" or "25,5" is not. For values where a 0 read from text that is
// not a number would be harmful (a setpoint).
bool par_is_number(const char *name);
// Copies the value into out[size] (cut to size - 1 characters); PAR_VALUE_SIZE holds any value.
void par_string(const char *name, char *out, size_t size);

// Records the units of a parameter for the units file; nullptr or "" means none (nothing recorded).
void par_units(const char *name, const char *units);

// Listing mode: writes the listing and the units file, prints "EXIT", exits 0 (error 31 when the
// files cannot be written). Run mode: returns.
void par_list_exit();

// Reads the parameter file into the registry (done by the first getter of run mode); error 32
// when it cannot be read.
void read_par_file();

// Writes the listing and the units file (part of par_list_exit); false when they could not both
// be written, in which case neither older file has been replaced. A file that could not be
// written has been reported as error 31 with its path and the reason.
bool write_par_listing();

void params_reset();

// A real parameter as an integer (gradient amplitudes, counts): truncated toward zero. A value the
// 32-bit integer cannot hold, or one that is not a number, is error 34 naming the parameter.
int par_truncated(const char *name, double value);

#endif
