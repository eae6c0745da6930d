// Stand-in for the host's data link: serves the current data set from the installation's data
// folder, where it is kept as two text files (the format is described in matexport/README.md):
//   current.dat  one complex point a line: the real part, white space, the imaginary part
//   current.par  one parameter a line: the name, white space, the value (one word)
// Blank lines and lines starting with '#' are skipped in both. Names are found without regard to
// case, like every name under the installation folder.
#include "brova.h"

#include "install_path.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

const char kDataFolder[] = "!!data";
const char kPointsFile[] = "current.dat";
const char kParametersFile[] = "current.par";

// Callers give at least this much room for a value and for the kind word.
const size_t kValueRoom = 32;
const size_t kKindRoom = 5;

bool link_open = false;

FILE *open_data_set_file(const char *name)
{
    char path[4096];
    if (tessora_path(kDataFolder, name, path, sizeof path) != 0) return nullptr;
    return fopen(path, "r");
}

const char *skip_space(const char *s)
{
    while (*s != '\0' && isspace(static_cast<unsigned char>(*s))) ++s;
    return s;
}

bool is_skipped_line(const char *line)
{
    const char *s = skip_space(line);
    return *s == '\0' || *s == '#';
}

// Reads "real imag" with nothing after it but white space.
bool parse_point(const char *line, double *re, double *im)
{
    char *end = nullptr;
    errno = 0;
    *re = strtod(line, &end);
    if (end == line) return false;
    const char *rest = end;
    *im = strtod(rest, &end);
    if (end == rest) return false;
    return *skip_space(end) == '\0';
}

bool is_number(const char *text)
{
    char *end = nullptr;
    strtod(text, &end);
    return end != text && *end == '\0';
}

}  // namespace

extern "C" int32_t TessoraDataLink(void)
{
    link_open = true;
    FILE *points = open_data_set_file(kPointsFile);
    if (points == nullptr) return 0;
    fclose(points);
    return 1;
}

extern "C" int32_t GetData(int32_t capacity, double *real, double *imag)
{
    if (!link_open || capacity < 0 || real == nullptr || imag == nullptr) return -1;
    FILE *points = open_data_set_file(kPointsFile);
    if (points == nullptr) return 0;  // the host holds no data set: nothing to hand over

    int32_t count = 0;
    char *line = nullptr;
    size_t room = 0;
    bool ok = true;
    while (getline(&line, &room, points) != -1) {
        if (is_skipped_line(line)) continue;
        double re = 0.0;
        double im = 0.0;
        if (!parse_point(line, &re, &im) || count == capacity) {
            ok = false;  // unreadable, or more points than the caller can take: hand over none
            break;
        }
        real[count] = re;
        imag[count] = im;
        ++count;
    }
    if (ferror(points)) ok = false;
    free(line);
    fclose(points);
    return ok ? count : -1;
}

extern "C" int32_t GetParameter(const char *name, char *value, char *kind)
{
    if (!link_open || name == nullptr || value == nullptr) return 0;
    FILE *parameters = open_data_set_file(kParametersFile);
    if (parameters == nullptr) return 0;

    char found[kValueRoom] = "";
    bool have = false;
    char *line = nullptr;
    size_t room = 0;
    while (getline(&line, &room, parameters) != -1) {
        if (is_skipped_line(line)) continue;
        char *key = const_cast<char *>(skip_space(line));
        char *key_end = key;
        while (*key_end != '\0' && !isspace(static_cast<unsigned char>(*key_end))) ++key_end;
        char *word = const_cast<char *>(skip_space(key_end));
        *key_end = '\0';
        if (strcasecmp(key, name) != 0) continue;
        size_t length = 0;
        while (word[length] != '\0' && !isspace(static_cast<unsigned char>(word[length]))) ++length;
        if (length == 0) continue;  // a name without a value is not a parameter the host holds
        if (length > kValueRoom - 1) length = kValueRoom - 1;  // the caller's buffer is no larger
        memcpy(found, word, length);
        found[length] = '\0';
        have = true;  // keep reading: the last line of a name counts
    }
    free(line);
    fclose(parameters);
    if (!have) return 0;

    memcpy(value, found, strlen(found) + 1);
    if (kind != nullptr) {
        snprintf(kind, kKindRoom, "%s", is_number(found) ? "num" : "text");
    }
    return 1;
}

extern "C" int32_t CloseNMRDataLink(void)
{
    link_open = false;
    return 0;
}
