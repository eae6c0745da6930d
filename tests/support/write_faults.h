// Faults that a test puts in the way of a program writing its output file, each as the program
// meets it on a real machine:
//   - a folder without write permission: the folder's mode is 0555 and the program runs without
//     the capabilities that let root write there anyway (tests and CI run as root);
//   - a full disk: the folder is a tiny tmpfs filled to the last page (needs the right to mount;
//     tests skip this fault where mounting is refused);
//   - a file-size limit (RLIMIT_FSIZE), which cuts a write short like a full disk does.
// A name that is a folder needs no help: the test creates the folder.
#ifndef TESSORA_TESTS_WRITE_FAULTS_H
#define TESSORA_TESTS_WRITE_FAULTS_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace write_faults {

// Gives up, in this process, the capabilities that let root past permission bits
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH): from its effective, permitted and inheritable sets, and
// from its bounding set so that a program it then starts by exec does not get them back. For a
// child process before exec. False when the process keeps a way past the permission bits.
bool give_up_permission_override();

// Whether a program started after give_up_permission_override is refused a new file in a folder
// of mode 0555 here; when it is not, *reason says why (for the test's skip message).
bool permission_denial_works(std::string *reason);

// A folder made read-only (mode 0555) for the life of the object.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();  // gives the folder back its mode
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

private:
    std::filesystem::path folder_;
    std::filesystem::perms mode_;
};

// A tmpfs of a few pages mounted on an existing empty folder for the life of the object.
class TinyDisk {
public:
    TinyDisk(std::filesystem::path folder, std::size_t size_bytes);
    ~TinyDisk();  // unmounts: whatever was written to it is gone
    TinyDisk(const TinyDisk &) = delete;
    TinyDisk &operator=(const TinyDisk &) = delete;

    bool mounted() const { return mounted_; }
    const std::string &error() const { return error_; }  // why the mount was refused

    // Fills the free space with the file `name` in the folder until the disk refuses a byte more,
    // then gives back leave_bytes of it (whole pages: room for exactly that much more). Returns the
    // size of the filler file.
    std::size_t fill(const std::string &name = "filler", std::size_t leave_bytes = 0);

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string error_;
};

// Limits the size of files that this process (and what it starts by exec) writes (RLIMIT_FSIZE).
// For a child process before exec.
void limit_file_size(std::size_t bytes);

// The names of everything in a folder, sorted (to show that no temporary file is left behind).
std::vector<std::string> folder_entries(const std::filesystem::path &folder);

// The whole content of a file ("" when it cannot be read).
std::string read_file(const std::filesystem::path &path);

}  // namespace write_faults

#endif
