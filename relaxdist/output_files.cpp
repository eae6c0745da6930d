// The output files, through the suite's replacement writer.
#include "output_files.h"

#include <cerrno>
#include <cstdio>

#include "fileio/replace_file.h"
#include "fileio/same_file.h"

namespace relaxdist {

// Each named output is compared with each data file, skipping "-" for standard input, and the
// first clash is returned. The rfind(..., 0) test is a prefix check. It lets --out and --svg name
// the same device under /dev/.
std::string outputs_problem(const CommandLine &cl)
{
    const std::pair<const char *, const std::string *> outputs[] = {{"--out", &cl.out}, {"--svg", &cl.svg}};
    for (const auto &[option, path] : outputs) {
        if (path->empty()) continue;
        for (const std::string &file : cl.files)
            if (file != "-" && names_same_file(*path, file))
                return std::string(option) + " " + *path + " is the data file " + file + "; it is not overwritten";
    }
    if (!cl.out.empty() && !cl.svg.empty() && names_same_file(cl.out, cl.svg) && cl.out.rfind("/dev/", 0) != 0)
        return "--out and --svg name the same file " + cl.out;
    return "";
}

void write_outputs(const std::vector<OutputFile> &files)
{
    // Files are written in order, and the first failure throws. Files before it stay written, and
    // later ones are not tried. The && chain stops at the first failing step, so fwrite needs an
    // open file and commit needs a successful close.
    for (const OutputFile &f : files) {
        ReplacementFile out;
        const bool written = replacement_open(&out, f.path.c_str()) &&
                             std::fwrite(f.content.data(), 1, f.content.size(), out.file) == f.content.size() &&
                             replacement_close(&out) && replacement_commit(&out);
        // A replacement left uncommitted removes its temporary file as it goes out of scope.
        if (!written) throw OutputError("cannot write " + f.path + ": " + replacement_reason(&out, errno));
    }
}

}  // namespace relaxdist
