// Writing files beside their final names and renaming them into place (output_file.h).
#include "output_file.h"

#include "replace_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace seqsim {
namespace {

[[noreturn]] void fail(const std::string &path, int error)
{
    throw OutputError("cannot write " + path + ": " +
                      (error != 0 ? std::strerror(error) : "the write failed"));
}

}  // namespace

void write_files(const std::vector<OutputFile> &files)
{
    std::vector<std::unique_ptr<ReplacementFile>> written;
    auto discard_all = [&] {
        for (auto &r : written) replacement_discard(r.get());
    };
    for (const OutputFile &file : files) {
        auto replacement = std::make_unique<ReplacementFile>();
        if (names_a_folder(file.path.c_str())) {
            discard_all();
            fail(file.path, EISDIR);
        }
        errno = 0;
        if (!replacement_open(replacement.get(), file.path.c_str())) {
            const int error = errno;
            discard_all();
            fail(file.path, error);
        }
        errno = 0;
        const bool wrote =
            fwrite(file.content.data(), 1, file.content.size(), replacement->file) == file.content.size();
        int error = errno;
        if (!wrote) replacement_discard(replacement.get());
        if (wrote && !replacement_close(replacement.get())) {
            error = errno;
            replacement_discard(replacement.get());
        }
        if (replacement->temp_path[0] == '\0') {
            discard_all();
            fail(file.path, error);
        }
        written.push_back(std::move(replacement));
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        errno = 0;
        if (!replacement_commit(written[i].get(), files[i].path.c_str())) {
            const int error = errno;
            for (std::size_t j = i + 1; j < files.size(); ++j) replacement_discard(written[j].get());
            fail(files[i].path, error);
        }
    }
}

}  // namespace seqsim
