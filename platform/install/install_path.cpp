// Resolves names inside the fixed installation folder without regard to case.
#include "install/install_path.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

const char kDefaultRoot[] = "/opt/tessora";

bool is_plain_name(const char *name)
{
    if (name == nullptr || name[0] == '\0') return false;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    return strpbrk(name, "/\\") == nullptr;
}

// Appends "/" and the spelling of `name` found in directory `dir` (as held in out) to out.
// Exact spelling first; otherwise the smallest of the spellings that differ only in case, so the
// choice does not depend on directory order.
bool append_entry(char *out, size_t size, const char *name)
{
    char found[256] = "";
    const size_t used_before = strlen(out);
    // The exact spelling wins, and an entry of that name needs no look through the folder.
    const int n_exact = snprintf(out + used_before, size - used_before, "/%s", name);
    struct stat info;
    if (n_exact >= 0 && static_cast<size_t>(n_exact) < size - used_before && lstat(out, &info) == 0)
        return true;
    out[used_before] = '\0';
    if (DIR *dir = opendir(out[0] ? out : "/")) {
        while (const dirent *entry = readdir(dir)) {
            if (strcmp(entry->d_name, name) == 0) {
                snprintf(found, sizeof found, "%s", entry->d_name);
                break;
            }
            if (strcasecmp(entry->d_name, name) == 0 &&
                (found[0] == '\0' || strcmp(entry->d_name, found) < 0)) {
                snprintf(found, sizeof found, "%s", entry->d_name);
            }
        }
        closedir(dir);
    }
    const char *spelling = found[0] ? found : name;
    size_t used = strlen(out);
    int n = snprintf(out + used, size - used, "/%s", spelling);
    return n >= 0 && static_cast<size_t>(n) < size - used;
}

}  // namespace

extern "C" const char *tessora_root(void)
{
    const char *root = getenv("TESSORA_ROOT");
    return (root != nullptr && root[0] != '\0') ? root : kDefaultRoot;
}

extern "C" int tessora_root_check(char *out, size_t size)
{
    const char *root = tessora_root();
    const char *given = getenv("TESSORA_ROOT");
    const char *source =
        (given != nullptr && given[0] != '\0') ? "from TESSORA_ROOT" : "TESSORA_ROOT is not set";
    struct stat info;
    const char *problem = nullptr;
    if (stat(root, &info) != 0)
        problem = "does not exist";
    else if (!S_ISDIR(info.st_mode))
        problem = "is not a folder";
    if (problem == nullptr) {
        if (out != nullptr && size > 0) out[0] = '\0';
        return 0;
    }
    if (out != nullptr && size > 0) snprintf(out, size, "%s %s (%s)", root, problem, source);
    return -1;
}

extern "C" int tessora_path(const char *folder, const char *name, char *out, size_t size)
{
    if (out == nullptr || size == 0) return -1;
    out[0] = '\0';
    if (!is_plain_name(folder) || !is_plain_name(name)) return -1;

    const char *root = tessora_root();
    size_t root_len = strlen(root);
    while (root_len > 1 && root[root_len - 1] == '/') --root_len;
    if (root_len >= size) return -1;
    memcpy(out, root, root_len);
    out[root_len] = '\0';
    if (root_len == 1 && out[0] == '/') out[0] = '\0';  // root "/" : entries are appended as "/name"

    if (!append_entry(out, size, folder) || !append_entry(out, size, name)) {
        out[0] = '\0';
        return -1;
    }
    return 0;
}
