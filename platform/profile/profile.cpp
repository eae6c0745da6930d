// Reads one value from a sectioned initialisation file (see profile.h for the rules).
#include "profile.h"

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

// Reads one whole line of any length into buf, keeping at most size - 1 characters of it.
bool read_line(FILE *file, char *buf, size_t size)
{
    size_t used = 0;
    int c;
    bool any = false;
    while ((c = fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (used + 1 < size) buf[used++] = static_cast<char>(c);
    }
    buf[used] = '\0';
    return any;
}

}  // namespace

extern "C" uint32_t GetPrivateProfileStringA(const char *section, const char *key, const char *default_value,
                                             char *out, uint32_t size, const char *path)
{
    const char *fallback = default_value ? default_value : "";
    FILE *file = (path && section && key) ? fopen(path, "r") : nullptr;
    if (file == nullptr) return copy_out(fallback, out, size);

    char line[1024];
    bool in_section = false;
    bool seen_section = false;
    while (read_line(file, line, sizeof line)) {
        char *text = trim(line);
        if (text[0] == ';' || text[0] == '\0') continue;
        if (text[0] == '[') {
            if (seen_section) break;  // only the first matching section counts
            char *close = strchr(text, ']');
            if (close == nullptr) continue;
            *close = '\0';
            in_section = strcasecmp(trim(text + 1), section) == 0;
            seen_section = in_section;
            continue;
        }
        if (!in_section) continue;
        char *equals = strchr(text, '=');
        if (equals == nullptr) continue;
        *equals = '\0';
        if (strcasecmp(trim(text), key) == 0) {
            fclose(file);
            return copy_out(trim(equals + 1), out, size);
        }
    }
    fclose(file);
    return copy_out(fallback, out, size);
}
