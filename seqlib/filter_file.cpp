// Reading a digital-filter file as key and value lines.
#include "filter_file.h"

#include "install_path.h"

#include <cstring>

bool filter_file_open(FilterFile *file, const char *name)
{
    char path[4096];
    // Set before any check, so the struct holds a defined descriptor even when the open fails.
    file->input.fd = -1;
    if (name == nullptr || tessora_path("filters", name, path, sizeof path) != 0) return false;
    return input_open(&file->input, path, FILTER_FILE_MAX_BYTES);
}

bool filter_file_next(FilterFile *file, const char **key, const char **value)
{
    // For example, "decimation 8\n" loses its newline and is split at the first space into key
    // "decimation" and value "8"; any later spaces stay in the value.
    while (input_gets(file->line, sizeof file->line, &file->input) != nullptr) {
        const size_t length = strlen(file->line);
        if (length > 0 && file->line[length - 1] == '\n') file->line[length - 1] = '\0';
        char *space = strchr(file->line, ' ');
        // A line without a space, including an empty line, is skipped.
        if (space == nullptr) continue;
        *space = '\0';
        *key = file->line;
        *value = space + 1;
        return true;
    }
    return false;
}

void filter_file_close(FilterFile *file)
{
    input_close(&file->input);
}
