// Stand-in for the host's data link: serves the current data set from the installation's data
// folder, where it is kept as two text files (the format is described in matexport/README.md):
//   current.dat  one complex point a line: the real part, white space, the imaginary part
//   current.par  one parameter a line: the name, white space, the value (one word)
// Both are opened as regular files only and read whole, up to a bound that no valid data set
// reaches. Names are found without regard to case, like every name under the installation folder.
//
// The maker's library answers through its results alone, and the exporter reports those in its
// own words on standard output, where the host reads them. What only the stand-in knows (which
// file, which line and why it refused a data set) it says on standard error, one line each time,
// so that the exporter's own output stays as it is with either library.
#include "brova.h"

#include "data_set_text.h"
#include "input_file.h"
#include "install_path.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

const char kDataFolder[] = "!!data";
const char kPointsFile[] = "current.dat";
const char kParametersFile[] = "current.par";

// Bounds on what is read of each file. A data set of the most points the exporter takes
// (262,144), written with 17 significant digits, is about 13 MiB; 64 MiB leaves 256 bytes a
// point for indentation, "\r\n" and comment lines. The host's parameters are a few hundred short
// lines.
constexpr size_t kPointsFileLimit = 64u << 20;
constexpr size_t kParametersFileLimit = 1u << 20;

// Callers give at least this much room for a value and for the kind word.
const size_t kValueRoom = 32;
const size_t kKindRoom = 5;

bool link_open = false;
bool no_installation = false;      // the installation folder is missing: no data set at all
bool parameters_reported = false;  // a problem with current.par is said once per link

void report(const char *format, ...) __attribute__((format(printf, 1, 2)));

void report(const char *format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    fprintf(stderr, "data link: %s\n", line);
}

const char *open_failure(int error)
{
    if (error == EISDIR) return "it is a folder";
    if (error == EINVAL) return "it is not a regular file";
    return strerror(error);
}

struct FreeBytes {
    void operator()(char *bytes) const { free(bytes); }
};

// A file read whole.
struct WholeFile {
    std::unique_ptr<char, FreeBytes> bytes;
    size_t size = 0;
};

enum class ReadResult { Read, Missing, CannotOpen, TooLong, ReadError };

// Reads data-folder file `name` whole into *file, up to limit bytes (after a byte-order mark).
// The path goes to path[path_size] for messages; *error is the errno of a failure.
ReadResult read_whole(const char *name, size_t limit, WholeFile *file, char *path, size_t path_size,
                      int *error)
{
    if (tessora_path(kDataFolder, name, path, path_size) != 0) return ReadResult::Missing;
    InputFile in;
    if (!input_open(&in, path, limit + 1)) {  // one byte past the limit shows a longer file
        *error = errno;
        return *error == ENOENT ? ReadResult::Missing : ReadResult::CannotOpen;
    }
    size_t room = 64 * 1024;
    struct stat info;
    if (fstat(fileno(in.file), &info) == 0 && info.st_size > 0) {
        // A byte-order mark (3 bytes) is not counted against the limit.
        if (static_cast<unsigned long long>(info.st_size) > limit + 3) {
            input_close(&in);
            return ReadResult::TooLong;
        }
        room = static_cast<size_t>(info.st_size) + 1;  // + 1: the end shows without another read
    }
    ReadResult result = ReadResult::Read;
    file->size = 0;
    file->bytes.reset(static_cast<char *>(malloc(room)));
    if (file->bytes == nullptr) result = ReadResult::ReadError;
    while (result == ReadResult::Read) {
        if (file->size == room) {
            if (room > limit) break;  // one byte past the limit has been read
            const size_t larger = room > limit / 2 ? limit + 1 : 2 * room;
            char *grown = static_cast<char *>(realloc(file->bytes.get(), larger));
            if (grown == nullptr) {
                result = ReadResult::ReadError;
                break;
            }
            file->bytes.release();
            file->bytes.reset(grown);
            room = larger;
        }
        const size_t got = input_read(&in, file->bytes.get() + file->size, room - file->size);
        if (got == 0) break;
        file->size += got;
    }
    if (result == ReadResult::ReadError) *error = ENOMEM;
    if (result == ReadResult::Read && input_error(&in)) {
        *error = errno;
        result = ReadResult::ReadError;
    }
    if (result == ReadResult::Read && file->size > limit) result = ReadResult::TooLong;
    input_close(&in);
    return result;
}

}  // namespace

extern "C" int32_t TessoraDataLink(void)
{
    link_open = true;
    parameters_reported = false;
    char problem[4200];
    no_installation = tessora_root_check(problem, sizeof problem) != 0;
    if (no_installation) {
        report("installation folder %s; there is no data set", problem);
        return 0;
    }
    char path[4096];
    if (tessora_path(kDataFolder, kPointsFile, path, sizeof path) != 0) return 0;
    InputFile points;
    if (!input_open(&points, path, 0)) return 0;
    input_close(&points);
    return 1;
}

extern "C" int32_t GetData(int32_t capacity, double *real, double *imag)
{
    if (!link_open || capacity < 0 || real == nullptr || imag == nullptr) return -1;
    if (no_installation) return 0;
    WholeFile text;
    char path[4096] = "";
    int error = 0;
    switch (read_whole(kPointsFile, kPointsFileLimit, &text, path, sizeof path, &error)) {
    case ReadResult::Read: break;
    case ReadResult::Missing: return 0;  // the host holds no data set: nothing to hand over
    case ReadResult::CannotOpen:
        // Counts as a data set that is not there, like a missing file; but say why.
        report("%s cannot be opened (%s); there is no data set", path, open_failure(error));
        return 0;
    case ReadResult::TooLong:
        report("%s: longer than %zu bytes, more than any data set holds", path, kPointsFileLimit);
        return -1;
    case ReadResult::ReadError: report("%s: cannot be read (%s)", path, strerror(error)); return -1;
    }

    const PointsResult points = parse_points(text.bytes.get(), text.size, capacity, real, imag);
    if (points.count >= 0) return points.count;
    if (points.too_many) {
        report("%s: more than %d points", path, static_cast<int>(capacity));
    } else {
        char quoted[256];
        quote_line(points.line_begin, points.line_end, quoted, sizeof quoted);
        report("%s line %zu: %s is not a pair of numbers", path, points.line_number, quoted);
    }
    return -1;  // unreadable, or more points than the caller can take: hand over none
}

extern "C" int32_t GetParameter(const char *name, char *value, char *kind)
{
    if (!link_open || no_installation || name == nullptr || value == nullptr) return 0;
    WholeFile text;
    char path[4096] = "";
    int error = 0;
    const ReadResult read =
        read_whole(kParametersFile, kParametersFileLimit, &text, path, sizeof path, &error);
    if (read != ReadResult::Read) {
        if (!parameters_reported) {
            if (read == ReadResult::CannotOpen)
                report("%s cannot be opened (%s); there are no parameters", path, open_failure(error));
            else if (read == ReadResult::TooLong)
                report("%s: longer than %zu bytes; there are no parameters", path, kParametersFileLimit);
            else if (read == ReadResult::ReadError)
                report("%s: cannot be read (%s); there are no parameters", path, strerror(error));
        }
        parameters_reported = true;
        return 0;
    }

    char found[kValueRoom];  // the caller's buffer is no larger
    if (!find_parameter(text.bytes.get(), text.size, name, found, sizeof found)) return 0;
    memcpy(value, found, strlen(found) + 1);
    if (kind != nullptr) {
        char *end = nullptr;
        strtod(found, &end);
        const bool number = end != found && *end == '\0';
        snprintf(kind, kKindRoom, "%s", number ? "num" : "text");
    }
    return 1;
}

extern "C" int32_t CloseNMRDataLink(void)
{
    link_open = false;
    return 0;
}
