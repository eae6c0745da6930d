// Reads one value from a sectioned initialisation file (see profile.h for the rules).
#include "profile/profile.h"

#include "fileio/input_file.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

char *trim(char *text)
{
    while (*text == ' ' || *text == '\t') ++text;
    size_t len = strlen(text);
    while (len > 0 && isspace(static_cast<unsigned char>(text[len - 1]))) text[--len] = '\0';
    return text;
}

uint32_t copy_out(const char *value, char *out, uint32_t size)
{
    if (out == nullptr || size == 0) return 0;
    size_t len = strlen(value);
    if (len >= 2 && (value[0] == '"' || value[0] == '\'') && value[len - 1] == value[0]) {
        ++value;
        len -= 2;
    }
    if (len > size - 1) len = size - 1;
    memcpy(out, value, len);
    out[len] = '\0';
    return static_cast<uint32_t>(len);
}

// Takes the next line of text[*at, length): all of it is consumed, at most size - 1 bytes are kept.
bool next_line(const char *text, size_t length, size_t *at, char *buf, size_t size)
{
    if (*at >= length) return false;
    size_t used = 0;
    while (*at < length) {
        const char c = text[(*at)++];
        if (c == '\n') break;
        if (used + 1 < size) buf[used++] = c;
    }
    buf[used] = '\0';
    return true;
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

    char line[1024];
    bool in_section = false;
    bool seen_section = false;
    size_t at = 0;
    while (next_line(text, static_cast<size_t>(length), &at, line, sizeof line)) {
        char *entry = trim(line);
        if (entry[0] == ';' || entry[0] == '\0') continue;
        if (entry[0] == '[') {
            if (seen_section) break;  // only the first matching section counts
            char *close = strchr(entry, ']');
            if (close == nullptr) continue;
            *close = '\0';
            in_section = strcasecmp(trim(entry + 1), section) == 0;
            seen_section = in_section;
            continue;
        }
        if (!in_section) continue;
        char *equals = strchr(entry, '=');
        if (equals == nullptr) continue;
        *equals = '\0';
        if (strcasecmp(trim(entry), key) == 0) return copy_out(trim(equals + 1), out, size);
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
