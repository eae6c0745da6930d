// Reads one value from a sectioned initialisation file (see profile.h for the rules).
#include "profile/profile.h"

#include "fileio/input_file.h"

#include <algorithm>

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

// A line is read as at most this many bytes (longer lines are cut), and up to a NUL byte in it.
constexpr size_t kLineKept = 1023;

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A span of the text: a line, a name or a value.
struct Span {
    const char *begin;
    const char *end;
};

// Without leading blanks (space, tab) and without trailing white space of any kind.
Span trim(Span s)
{
    while (s.begin != s.end && is_blank(*s.begin)) ++s.begin;
    while (s.end != s.begin && isspace(static_cast<unsigned char>(s.end[-1]))) --s.end;
    return s;
}

bool equals_ignoring_case(Span s, const char *name)
{
    const size_t length = static_cast<size_t>(s.end - s.begin);
    return strncasecmp(s.begin, name, length) == 0 && name[length] == '\0';
}

uint32_t copy_out(const char *value, size_t len, char *out, uint32_t size)
{
    if (out == nullptr || size == 0) return 0;
    if (len >= 2 && (value[0] == '"' || value[0] == '\'') && value[len - 1] == value[0]) {
        ++value;
        len -= 2;
    }
    if (len > size - 1) len = size - 1;
    memcpy(out, value, len);
    out[len] = '\0';
    return static_cast<uint32_t>(len);
}

uint32_t copy_out(const char *value, char *out, uint32_t size)
{
    return copy_out(value, strlen(value), out, size);
}

// The line as it counts: at most kLineKept bytes of it, up to a NUL byte.
Span kept_line(const char *begin, const char *end)
{
    if (static_cast<size_t>(end - begin) > kLineKept) end = begin + kLineKept;
    if (const void *nul = memchr(begin, '\0', static_cast<size_t>(end - begin)); nul != nullptr)
        end = static_cast<const char *>(nul);
    return {begin, end};
}

}  // namespace

extern "C" long profile_load(const char *path, char *buffer, size_t capacity)
{
    if (path == nullptr || buffer == nullptr) return -1;
    // A longer file counts as ending at the capacity; a read error counts as its end.
    const FileText file = read_file(path, capacity);
    if (!file.opened) return -1;
    memcpy(buffer, file.text.data(), file.text.size());
    return static_cast<long>(file.text.size());
}

extern "C" uint32_t profile_lookup(const char *text, long length, const char *section, const char *key,
                                   const char *default_value, char *out, uint32_t size)
{
    const char *fallback = default_value ? default_value : "";
    if (text == nullptr || length < 0 || section == nullptr || key == nullptr)
        return copy_out(fallback, out, size);

    // One pass over the text in place: a line outside the wanted section is looked at only as far
    // as its first character that is not a blank, which tells whether it starts a section.
    bool in_section = false;
    const char *p = text;
    const char *const end = text + length;
    while (p != end) {
        const char *newline = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        const char *const line_end = newline != nullptr ? newline : end;
        const char *const line = p;
        p = newline != nullptr ? newline + 1 : end;

        const char *first = line;
        const char *const first_limit = line + std::min<size_t>(static_cast<size_t>(line_end - line), kLineKept);
        while (first != first_limit && is_blank(*first)) ++first;
        if (first == first_limit) continue;  // an empty line
        const char c = *first;
        if (c == ';' || c == '\0') continue;  // a comment, or nothing before a NUL
        if (c != '[' && !in_section) continue;

        const Span entry = trim(kept_line(line, line_end));
        if (c == '[') {
            if (in_section) break;  // only the first matching section counts
            const char *close =
                static_cast<const char *>(memchr(entry.begin, ']', static_cast<size_t>(entry.end - entry.begin)));
            if (close == nullptr) continue;
            in_section = equals_ignoring_case(trim({entry.begin + 1, close}), section);
            continue;
        }
        const char *equals =
            static_cast<const char *>(memchr(entry.begin, '=', static_cast<size_t>(entry.end - entry.begin)));
        if (equals == nullptr) continue;
        if (equals_ignoring_case(trim({entry.begin, equals}), key)) {
            const Span value = trim({equals + 1, entry.end});
            return copy_out(value.begin, static_cast<size_t>(value.end - value.begin), out, size);
        }
    }
    return copy_out(fallback, out, size);
}

extern "C" uint32_t GetPrivateProfileStringA(const char *section, const char *key, const char *default_value,
                                             char *out, uint32_t size, const char *path)
{
    static char text[PROFILE_MAX_BYTES];
    const long length = (path && section && key) ? profile_load(path, text, sizeof text) : -1;
    return profile_lookup(text, length, section, key, default_value, out, size);
}
