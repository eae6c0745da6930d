/* Fuzz target for the parameter file: each input is the parameter file of a run of fid (the whole
 * program: getters, settings, events, program file), then of a run that reads every name the file
 * holds through the three getters. A program fid writes must be read by binfile. The values the
 * getters give are checked against a plain reading of the file: a byte-order mark at the start
 * skipped, lines of at most 127 characters, a name and a value word, names cut to 32 and values to
 * 34 characters, the last line of a name winning, error 22 beyond 100 lines, error 34 for an
 * integer beyond the 32-bit range. */
#include "install_tree.h"
#include "seqlib/seqlib.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

int fid_main(int argc, char *argv[]);

namespace {

struct Line {
    std::string name;   // cut to PAR_NAME_CHARS
    std::string value;  // cut to PAR_VALUE_CHARS
};

// The words of a line read as a C text (up to a zero byte), blanks as isspace sees them.
std::vector<std::string> words(const std::string &chunk)
{
    std::vector<std::string> found;
    const char *p = chunk.c_str();
    while (*p != '\0') {
        while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) ++p;
        const char *start = p;
        while (*p != '\0' && !isspace(static_cast<unsigned char>(*p))) ++p;
        if (p > start) found.emplace_back(start, p);
    }
    return found;
}

// The file as a plain reading sees it: pieces of at most 127 bytes or up to a line feed.
std::vector<Line> plain_reading(const uint8_t *data, size_t size)
{
    std::vector<Line> lines;
    size_t at = size >= 3 && memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (at < size) {
        size_t end = at;
        while (end < size && end - at < 127 && data[end] != '\n') ++end;
        if (end < size && end - at < 127) ++end;  // the line feed belongs to the piece
        const std::vector<std::string> w =
            words(std::string(reinterpret_cast<const char *>(data) + at, end - at));
        Line line;
        if (!w.empty()) line.name = w[0].substr(0, PAR_NAME_CHARS);
        if (w.size() > 1) line.value = w[1].substr(0, PAR_VALUE_CHARS);
        lines.push_back(line);
        at = end;
    }
    return lines;
}

// The value of a name as the getters find it: that of its last line.
std::string value_of(const std::vector<Line> &lines, const std::string &name)
{
    std::string value;
    for (const Line &line : lines) {
        if (strcasecmp(line.name.c_str(), name.c_str()) == 0) value = line.value;
    }
    return value;
}

// Whether the leading integer of a value lies beyond the 32-bit range (par_int refuses it).
bool beyond_int(const std::string &value)
{
    errno = 0;
    const long n = strtol(value.c_str(), nullptr, 10);
    return errno == ERANGE || n > INT_MAX || n < INT_MIN;
}

struct Input {
    std::string path;
    std::vector<Line> lines;
};

void run_fid(void *context)
{
    Input &input = *static_cast<Input *>(context);
    char program[] = "fid";
    std::vector<char> path(input.path.begin(), input.path.end());
    path.push_back('\0');
    char *argv[] = {program, path.data(), nullptr};
    fid_main(2, argv);
}

void read_every_name(void *context)
{
    Input &input = *static_cast<Input *>(context);
    const char *argv[] = {"reader", input.path.c_str(), nullptr};
    seq_init(2, argv);
    for (const Line &line : input.lines) {
        const std::string expected = value_of(input.lines, line.name);
        char value[PAR_VALUE_SIZE];
        memset(value, 'x', sizeof value);
        par_string(line.name.c_str(), value, sizeof value);
        seqfuzz::require(expected == value);
        par_int(line.name.c_str(), nullptr);
        par_double(line.name.c_str(), nullptr);

        // A short buffer takes the value cut, always terminated.
        char small[4];
        par_string(line.name.c_str(), small, sizeof small);
        seqfuzz::require(expected.substr(0, sizeof small - 1) == small);
    }
    seqfuzz::require(seq_params.count == static_cast<int>(input.lines.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input{seqfuzz::install_file("work/x.par"), plain_reading(data, size)};
    seqfuzz::write_install_file("work/x.par", data, size);
    const std::string program = seqfuzz::install_file("work/x.bin");
    remove(program.c_str());
    if (seqfuzz::guarded_run(run_fid, &input) == 0) seqfuzz::require_readable_program(program);

    const int code = seqfuzz::guarded_run(read_every_name, &input);
    bool refused_integer = false;
    for (const Line &line : input.lines)
        refused_integer = refused_integer || beyond_int(value_of(input.lines, line.name));
    if (input.lines.size() > PAR_MAX_ENTRIES) {
        seqfuzz::require(code == SEQ_ERR_TOO_MANY_PARAMETERS);
    } else if (refused_integer) {
        seqfuzz::require(code == SEQ_ERR_PARAMETER_RANGE);
    } else {
        seqfuzz::require(code == 0);
    }
    return 0;
}
