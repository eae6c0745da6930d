// Writing files beside their final names and renaming them into place (output_file.h).
#include "output_file.h"

#include "folder_lock.h"
#include "replace_file.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace seqsim {
namespace {

// The message takes its reason from the replacement file and the errno saved at the failure.
[[noreturn]] void fail(const std::string &path, const ReplacementFile &file, int error)
{
    throw OutputError("cannot write " + path + ": " + replacement_reason(&file, error));
}

}  // namespace

// Works in two phases: every file is first written beside its final name, and only when all are
// written is the folder locked and each renamed into place in the order given. A failure while
// writing discards every replacement written so far, so no final name changes.
void write_files(const std::vector<OutputFile> &files, const std::string &locked_folder)
{
    std::vector<std::unique_ptr<ReplacementFile>> written;
    auto discard_all = [&] {
        for (auto &r : written) replacement_discard(r.get());
    };
    for (const OutputFile &file : files) {
        auto replacement = std::make_unique<ReplacementFile>();
        // Cleared so that the errno read on failure comes from this file's own calls.
        errno = 0;
        bool ok = replacement_open(replacement.get(), file.path.c_str());
        if (ok &&
            fwrite(file.content.data(), 1, file.content.size(), replacement->file) != file.content.size()) {
            // On a short write ok turns false, so the close below is skipped.
            replacement_discard(replacement.get());
            ok = false;
        }
        ok = ok && replacement_close(replacement.get());
        if (!ok) {
            const int error = errno;
            discard_all();
            fail(file.path, *replacement, error);
        }
        written.push_back(std::move(replacement));
    }
    // The lock is held only through the commits and is released when the function returns.
    std::optional<FolderLock> lock;
    if (!locked_folder.empty()) {
        lock.emplace(locked_folder.c_str(), FolderLock::Kind::Exclusive);
        if (lock->error() != 0) {
            discard_all();
            throw OutputError("cannot write the data set: " + locked_folder +
                              (lock->error() == EWOULDBLOCK
                                   ? " is locked by another program, which holds it too long"
                                   : std::string(" cannot be locked: ") + std::strerror(lock->error())));
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        errno = 0;
        if (!replacement_commit(written[i].get())) {
            const int error = errno;
            // On a failed commit the later replacements are discarded; the ones already committed
            // stay in place.
            for (std::size_t j = i + 1; j < files.size(); ++j) replacement_discard(written[j].get());
            fail(files[i].path, *written[i], error);
        }
    }
}

}  // namespace seqsim
