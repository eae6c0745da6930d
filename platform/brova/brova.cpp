// Stand-in for the host's data link: serves the current data set from the installation's data
// folder, where it is kept as two text files (brova/data_set_format.h; described in README.md):
//   current.dat  one complex point a line: the real part, white space, the imaginary part
//   current.par  one parameter a line: the name, white space, the value (one word)
// Both are opened as regular files only and read up to a bound that no valid data set reaches.
// Names are found without regard to case, like every name under the installation folder.
//
// The link serves the data set as it was when it was opened: TessoraDataLink opens both files
// under a shared lock on the data folder (fileio/folder_lock.h), the lock under which the
// simulator renames a new pair into place, and every later call reads what was opened then. So
// the points and the parameters always belong to one data set, even while a new one replaces it.
//
// The maker's library answers through its results alone, and the exporter reports those in its
// own words on standard output, where the host reads them. What only the stand-in knows (which
// file, which line and why it refused a data set) it says on standard error, one line each time,
// so that the exporter's own output stays as it is with either library.
#include "brova/brova.h"

#include "brova/data_set_format.h"
#include "brova/data_set_text.h"
#include "fileio/folder_lock.h"
#include "fileio/input_file.h"
#include "install/install_path.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

const char *const kDataFolder = kDataSetFolder;
const char *const kPointsFile = kDataSetPointsFile;
const char *const kParametersFile = kDataSetParametersFile;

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
using Bytes = std::unique_ptr<char, FreeBytes>;

// LockedOut: a writer held the data folder's lock longer than the link waits for it.
enum class OpenResult { Opened, Missing, CannotOpen, TooLong, LockedOut };

// Opens data-folder file `name` for reading at most limit bytes (after a byte-order mark); its
// path goes to path[path_size] for messages, the errno of a failure to *error.
OpenResult open_data_set_file(const char *name, size_t limit, InputFile *in, char *path, size_t path_size,
                              int *error)
{
    if (tessora_path(kDataFolder, name, path, path_size) != 0) return OpenResult::Missing;
    if (!input_open(in, path, limit + 1)) {  // one byte past the limit shows a longer file
        *error = errno;
        return *error == ENOENT ? OpenResult::Missing : OpenResult::CannotOpen;
    }
    // A byte-order mark (3 bytes) is not counted against the limit.
    if (static_cast<unsigned long long>(in->size_bytes) > limit + 3) {
        input_close(in);
        return OpenResult::TooLong;
    }
    return OpenResult::Opened;
}

// The data set the link serves: the files as they were opened with the link.
struct PinnedPoints {
    OpenResult opened = OpenResult::Missing;
    InputFile file{};  // open while opened is Opened
    char path[4096] = "";
    int error = 0;
};
struct PinnedParameters {
    OpenResult opened = OpenResult::Missing;
    bool read_error = false;
    std::string text;  // the whole file when it was read
    char path[4096] = "";
    int error = 0;
};
PinnedPoints pinned_points;
PinnedParameters pinned_parameters;
char data_folder[4096] = "";

void unpin()
{
    if (pinned_points.opened == OpenResult::Opened) input_close(&pinned_points.file);
    pinned_points.opened = OpenResult::Missing;
    pinned_parameters.opened = OpenResult::Missing;
    pinned_parameters.text.clear();
}

// Grows *bytes from room to a larger room, at most limit + 1; false when memory runs out.
bool grow(Bytes *bytes, size_t *room, size_t limit)
{
    const size_t larger = *room > limit / 2 ? limit + 1 : 2 * *room;
    char *grown = static_cast<char *>(realloc(bytes->get(), larger));
    if (grown == nullptr) return false;
    bytes->release();
    bytes->reset(grown);
    *room = larger;
    return true;
}

// Reads current.par whole (at most kParametersFileLimit bytes after a byte-order mark).
void pin_parameters()
{
    PinnedParameters &pinned = pinned_parameters;
    pinned.read_error = false;
    if (tessora_path(kDataFolder, kParametersFile, pinned.path, sizeof pinned.path) != 0) {
        pinned.opened = OpenResult::Missing;
        return;
    }
    FileText file = read_file(pinned.path, kParametersFileLimit);
    pinned.error = file.error;
    if (!file.opened)
        pinned.opened = file.error == ENOENT ? OpenResult::Missing : OpenResult::CannotOpen;
    else if (file.limit_reached)
        pinned.opened = OpenResult::TooLong;
    else
        pinned.opened = OpenResult::Opened;
    pinned.read_error = file.opened && !file.ok && !file.limit_reached;
    if (file.ok) pinned.text = std::move(file.text);
}

// Opens current.dat and reads current.par whole, both under a shared lock on the data folder.
void pin_data_set()
{
    if (tessora_path(kDataFolder, kPointsFile, data_folder, sizeof data_folder) != 0) return;
    *strrchr(data_folder, '/') = '\0';
    // A folder that cannot be opened holds no files either, or lets them be opened without a lock
    // (search permission only); where the file system keeps no locks there is none to take.
    const FolderLock lock(data_folder, FolderLock::Kind::Shared);
    if (lock.error() == EWOULDBLOCK) {
        pinned_points.opened = pinned_parameters.opened = OpenResult::LockedOut;
        return;
    }
    pinned_points.opened =
        open_data_set_file(kPointsFile, kPointsFileLimit, &pinned_points.file, pinned_points.path,
                           sizeof pinned_points.path, &pinned_points.error);
    pin_parameters();
}

}  // namespace

extern "C" int32_t TessoraDataLink(void)
{
    unpin();  // opened again: the data set as it is now
    link_open = true;
    parameters_reported = false;
    char problem[4200];
    no_installation = tessora_root_check(problem, sizeof problem) != 0;
    if (no_installation) {
        report("installation folder %s; there is no data set", problem);
        return 0;
    }
    pin_data_set();
    return pinned_points.opened == OpenResult::Opened ? 1 : 0;
}

// current.dat is read in blocks of 1 MiB, each parsed up to its last newline, the rest of the
// line carried into the next block (which grows when a line does not fit). One buffer for the
// whole file (13 MiB for the most points) costs a page fault for every 4 KiB of it: about a fifth
// of the whole export's time.
extern "C" int32_t GetData(int32_t capacity, double *real, double *imag)
{
    if (!link_open || capacity < 0 || real == nullptr || imag == nullptr) return -1;
    if (no_installation) return 0;
    const char *path = pinned_points.path;
    switch (pinned_points.opened) {
    case OpenResult::Opened: break;
    case OpenResult::Missing: return 0;  // the host holds no data set: nothing to hand over
    case OpenResult::CannotOpen:
        // Counts as a data set that is not there, like a missing file; but say why.
        report("%s cannot be opened (%s); there is no data set", path, open_failure(pinned_points.error));
        return 0;
    case OpenResult::TooLong:
        report("%s: longer than %zu bytes, more than any data set holds", path, kPointsFileLimit);
        return -1;
    case OpenResult::LockedOut:
        report(
            "%s: locked by a program writing the data set for longer than %d s; no data set is handed over",
            data_folder, FOLDER_LOCK_WAIT_MS / 1000);
        return -1;
    }
    InputFile &in = pinned_points.file;
    if (!input_rewind(&in, kPointsFileLimit)) {  // read before by this link
        report("%s: cannot be read (%s)", path, strerror(errno));
        return -1;
    }

    size_t room = 1 << 20;
    Bytes block(static_cast<char *>(malloc(room)));
    size_t used = 0;   // bytes in the block
    size_t total = 0;  // bytes read from the file
    size_t lines = 0;  // lines parsed in earlier blocks
    int32_t count = 0;
    for (;;) {
        if (block == nullptr || (used == room && !grow(&block, &room, kPointsFileLimit))) {
            report("%s: cannot be read (%s)", path, strerror(ENOMEM));
            break;
        }
        const size_t got = input_read(&in, block.get() + used, room - used);
        used += got;
        total += got;
        const bool at_end = got == 0;
        if (total > kPointsFileLimit) {
            report("%s: longer than %zu bytes, more than any data set holds", path, kPointsFileLimit);
            break;
        }
        if (at_end && input_error(&in)) {
            report("%s: cannot be read (%s)", path, strerror(errno));
            break;
        }
        size_t whole_lines = used;
        if (!at_end) {
            const char *last_newline = static_cast<const char *>(memrchr(block.get(), '\n', used));
            whole_lines = last_newline != nullptr ? size_t(last_newline - block.get()) + 1 : 0;
        }
        const PointsResult points =
            parse_points(block.get(), whole_lines, capacity - count, real + count, imag + count);
        if (points.too_many) {
            report("%s: more than %d points", path, static_cast<int>(capacity));
            break;
        }
        if (points.count < 0) {
            char quoted[256];
            quote_line(points.line_begin, points.line_end, quoted, sizeof quoted);
            report("%s line %zu: %s is not a pair of numbers", path, lines + points.line_number, quoted);
            break;
        }
        count += points.count;
        lines += points.lines;
        if (at_end) return count;
        memmove(block.get(), block.get() + whole_lines, used - whole_lines);
        used -= whole_lines;
    }
    return -1;  // unreadable, or more points than the caller can take: hand over none
}

extern "C" int32_t GetParameter(const char *name, char *value, char *kind)
{
    if (!link_open || no_installation || name == nullptr || value == nullptr) return 0;
    const OpenResult opened = pinned_parameters.opened;
    if (opened == OpenResult::Missing) return 0;
    if (opened != OpenResult::Opened || pinned_parameters.read_error) {
        if (parameters_reported) return 0;
        parameters_reported = true;
        const char *path = pinned_parameters.path;
        if (opened == OpenResult::CannotOpen)
            report("%s cannot be opened (%s); there are no parameters", path,
                   open_failure(pinned_parameters.error));
        else if (opened == OpenResult::TooLong)
            report("%s: longer than %zu bytes; there are no parameters", path, kParametersFileLimit);
        else if (opened == OpenResult::LockedOut)
            report(
                "%s: locked by a program writing the data set for longer than %d s; there are no parameters",
                data_folder, FOLDER_LOCK_WAIT_MS / 1000);
        else
            report("%s: cannot be read (%s); there are no parameters", path,
                   strerror(pinned_parameters.error));
        return 0;
    }

    char found[kValueRoom];  // the caller's buffer is no larger
    if (!find_parameter(pinned_parameters.text.data(), pinned_parameters.text.size(), name, found, sizeof found))
        return 0;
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
    unpin();
    link_open = false;
    return 0;
}
