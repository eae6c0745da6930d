// Writing files beside their final names and renaming them into place (result_files.h).
#include "seqsim/result_files.h"

#include "fileio/folder_lock.h"
#include "fileio/replace_file.h"
#include "fileio/same_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <strings.h>
#include <sys/stat.h>

namespace seqsim {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string &path, const ReplacementFile &file, int error)
{
    throw OutputError("cannot write " + path + ": " + replacement_reason(&file, error));
}

bool is_device(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The path that writing `path` replaces, absolute, its links followed as the writer follows them.
fs::path written_path(const std::string &path)
{
    char target[REPLACEMENT_PATH_CHARS];
    std::error_code error;
    const std::string name = replacement_target(path.c_str(), target, sizeof target) ? target : path;
    return fs::weakly_canonical(fs::absolute(name, error), error);
}

// Whether two folders are one: the same inode, or, when one of them does not exist, the same
// resolved path without regard to letter case, as names in the installation folder are matched.
bool same_folder(const fs::path &a, const fs::path &b)
{
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code error;
    const fs::path ra = fs::weakly_canonical(fs::absolute(a, error), error);
    const fs::path rb = fs::weakly_canonical(fs::absolute(b, error), error);
    return !error && strcasecmp(ra.c_str(), rb.c_str()) == 0;
}

}  // namespace

void write_files(const std::vector<OutputFile> &files, const std::string &locked_folder)
{
    // Every file is written before any takes its name; a failure on the way (an exception) leaves
    // the replacements to their destructors, which remove what they wrote.
    std::vector<ReplacementFile> written(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const OutputFile &file = files[i];
        ReplacementFile &replacement = written[i];
        errno = 0;
        bool ok = replacement_open(&replacement, file.path.c_str());
        const bool content_written =
            !ok || (file.write_content
                        ? file.write_content(replacement.file)
                        : fwrite(file.content.data(), 1, file.content.size(), replacement.file) == file.content.size());
        if (!content_written) {
            const int error = errno;
            replacement_discard(&replacement);  // closes it; the close must not hide the write's error
            errno = error;
            ok = false;
        }
        ok = ok && replacement_close(&replacement);
        if (!ok) fail(file.path, replacement, errno);
    }
    std::optional<FolderLock> lock;
    if (!locked_folder.empty()) {
        lock.emplace(locked_folder.c_str(), FolderLock::Kind::Exclusive);
        if (lock->error() != 0) {
            throw OutputError("cannot write the data set: " + locked_folder +
                              (lock->error() == EWOULDBLOCK
                                   ? " is locked by another program, which holds it too long"
                                   : std::string(" cannot be locked: ") + std::strerror(lock->error())));
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        errno = 0;
        if (!replacement_commit(&written[i])) fail(files[i].path, written[i], errno);
    }
}

std::string output_names_problem(const std::vector<NamedOutput> &outputs,
                                 const std::vector<std::string> &inputs, const std::string &data_folder,
                                 const std::vector<std::string> &data_set_names)
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedOutput &out = outputs[i];
        for (const std::string &input : inputs) {
            if (names_same_file(out.path, input))
                return out.option + " " + out.path + " is an input; give another name to write to";
        }
        const fs::path target = written_path(out.path);
        for (const std::string &name : data_set_names) {
            if (data_folder.empty()) break;
            const fs::path data_file = fs::path(data_folder) / name;
            if (names_same_file(out.path, data_file) ||
                (strcasecmp(target.filename().c_str(), name.c_str()) == 0 &&
                 same_folder(target.parent_path(), data_folder)))
                return out.option + " " + out.path + " is the data set's " + name +
                       ", which this run writes; give another name to write to";
        }
        for (std::size_t j = 0; j < i; ++j) {
            const NamedOutput &earlier = outputs[j];
            if (names_same_file(earlier.path, out.path) && !is_device(out.path))
                return earlier.option + " " + earlier.path + " and " + out.option + " " + out.path +
                       " name the same file; give each output a name of its own";
        }
    }
    return "";
}

}  // namespace seqsim
