// Finding a sample file by its name (sample_lookup.h).
#include "seqsim/sample_lookup.h"

#include "install/install_path.h"

#include <sys/stat.h>

namespace seqsim {
namespace {

// True only when stat succeeds on a regular file, not on a directory.
bool is_regular_file(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string find_sample_file(const std::string &given)
{
    if (given.find('/') != std::string::npos || is_regular_file(given)) return given;
    // A bare name not found here is looked up in the samples folder, first as given, then with
    // .ini added; if neither exists it comes back unchanged.
    for (const std::string &name : {given, given + ".ini"}) {
        char path[4096];
        if (tessora_path("samples", name.c_str(), path, sizeof path) == 0 && is_regular_file(path))
            return path;
    }
    return given;
}

}  // namespace seqsim
