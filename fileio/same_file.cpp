// Comparing two names by the file they lead to.
#include "fileio/same_file.h"

#include "fileio/replace_file.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

// The name with the links of its last part followed; the name itself when they cannot be.
std::string written_path(const std::string &name)
{
    char target[REPLACEMENT_PATH_CHARS];
    return replacement_target(name.c_str(), target, sizeof target) ? std::string(target) : name;
}

}  // namespace

bool names_same_file(const std::string &a, const std::string &b)
{
    struct stat sa {
    }, sb{};
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code error;
    const auto resolved = [&error](const std::string &path) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(written_path(path), error), error);
    };
    const std::filesystem::path ra = resolved(a), rb = resolved(b);
    return !error && ra == rb;
}
