/* Output files of seqdump, kept apart from its input. */
#include "diagram_file.h"

#include "fileio/replace_file.h"
#include "fileio/same_file.h"

#include <cerrno>
#include <cstdio>

namespace seqdump {

namespace {

std::string failure(const ReplacementFile &out, int error)
{
    return std::string("cannot write the diagram: ") + replacement_reason(&out, error);
}

}  // namespace

std::string write_diagram_file(const std::string &path, const std::string &text, const std::string &input)
{
    ReplacementFile out;
    errno = 0;
    if (!replacement_open(&out, path.c_str())) return failure(out, errno);
    if (std::fwrite(text.data(), 1, text.size(), out.file) != text.size()) {
        return failure(out, errno);
    }
    errno = 0;
    if (!replacement_close(&out)) return failure(out, errno);
    // A link made to lead to the program since the check at the start would have it replaced.
    if (!out.into_device && names_same_file(input, out.target_path)) return kOutputIsInput;
    if (!replacement_commit(&out)) return failure(out, errno);
    return "";
}

}  // namespace seqdump
