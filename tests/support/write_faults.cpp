// Write faults for tests: dropping root's way past permission bits, tiny tmpfs disks, size limits.
#include "write_faults.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/capability.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace write_faults {

namespace {

constexpr int kOverrideCapabilities[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

}  // namespace

bool give_up_permission_override()
{
    // The bounding set first: dropping from it needs CAP_SETPCAP, which the next step keeps.
    bool bounded = true;
    for (int cap : kOverrideCapabilities) {
        // Only a capability still in the bounding set is dropped; one already gone counts as done.
        // A refused drop marks the bound as not held, but the loop and the steps below still run,
        // so the process's own sets are cleared anyway.
        if (prctl(PR_CAPBSET_READ, cap) == 1 && prctl(PR_CAPBSET_DROP, cap) != 0) bounded = false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // The current sets are read first, so that the capset below clears only these bits and leaves
    // every other capability as it was.
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (int cap : kOverrideCapabilities) {
        // CAP_TO_INDEX picks the 32-bit word of each set and CAP_TO_MASK the bit within it.
        data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        data[CAP_TO_INDEX(cap)].permitted &= ~CAP_TO_MASK(cap);
        data[CAP_TO_INDEX(cap)].inheritable &= ~CAP_TO_MASK(cap);
    }
    if (syscall(SYS_capset, &header, data) != 0) return false;
    // Only a program started as root gets the bounding set's capabilities back at exec.
    return bounded || geteuid() != 0;
}

bool permission_denial_works(std::string *reason)
{
    std::string pattern = (fs::temp_directory_path() / "write_faults.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in pattern itself, so pattern is the new folder's path from here
    // on.
    if (mkdtemp(pattern.data()) == nullptr) {
        *reason = std::string("no temporary folder: ") + strerror(errno);
        return false;
    }
    const fs::path folder = pattern;
    const fs::path probe = folder / "probe";
    bool works = false;
    {
        // Made read-only before fork so the child sees mode 0555; the block ends before
        // remove_all, so the folder has its mode back by then.
        ReadOnlyFolder read_only(folder);
        // Both capabilities are cleared from every set below, since either one alone lets root
        // past some permission bits.
        const pid_t pid = fork();
        if (pid == 0) {
            // The parent tells 125 (capabilities kept) and 127 (no shell) apart from any status
            // the shell itself returns.
            if (!give_up_permission_override()) _exit(125);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);  // the shell's own complaint is expected
            // Through exec, as the programs under test are started.
            execl("/bin/sh", "sh", "-c", ": > \"$0\"", probe.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal gives -1, which falls through to the check for the probe file.
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code == 125) {
            *reason = "this process runs as root and may not drop CAP_DAC_OVERRIDE from its bounding set "
                      "(no CAP_SETPCAP), so root would write through the permission bits";
        } else if (code == 127) {
            *reason = "/bin/sh could not be started for the probe";
        } else if (fs::exists(probe)) {
            *reason = "a probe wrote into a folder of mode 0555 after giving up CAP_DAC_OVERRIDE";
        } else {
            works = true;
        }
    }
    fs::remove_all(folder);
    return works;
}

ReadOnlyFolder::ReadOnlyFolder(fs::path folder) : folder_(std::move(folder))
{
    mode_ = fs::status(folder_).permissions();
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    std::error_code ignored;
    fs::permissions(folder_, mode_, ignored);
}

TinyDisk::TinyDisk(fs::path folder, std::size_t size_bytes) : folder_(std::move(folder))
{
    const std::string options = "size=" + std::to_string(size_bytes) + ",mode=0755";
    // On refusal mounted_ stays false and error_ holds the reason; callers check mounted() before
    // relying on the disk.
    if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        error_ = std::string("mounting a tmpfs was refused: ") + strerror(errno);
    }
}

TinyDisk::~TinyDisk()
{
    // MNT_DETACH lets the unmount go through even while a file on the disk is still open.
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

std::size_t TinyDisk::fill(const std::string &name, std::size_t leave_bytes)
{
    // O_APPEND: a second fill with the same name adds to the filler rather than overwriting it.
    const int fd = open((folder_ / name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    std::size_t total = 0;
    const char page[4096] = {};
    // Whole pages while they fit, then single bytes until the disk refuses.
    for (std::size_t chunk : {sizeof page, std::size_t{1}}) {
        for (;;) {
            const ssize_t written = write(fd, page, chunk);
            // A full disk or size limit gives -1, and 0 also ends the loop; a short write is
            // counted and the next write then fails.
            if (written <= 0) break;
            total += static_cast<std::size_t>(written);
        }
    }
    if (leave_bytes > 0) {
        // Example: 8192 bytes written, leave_bytes 4096, so the file is cut to 4096 and that much
        // room is free again; leave_bytes above the total cuts it to 0.
        total = total > leave_bytes ? total - leave_bytes : 0;
        if (ftruncate(fd, static_cast<off_t>(total)) != 0) total += leave_bytes;
    }
    fsync(fd);
    close(fd);
    return total;
}

void limit_file_size(std::size_t bytes)
{
    // Soft and hard limits are equal, so neither this process nor what it execs can raise the
    // limit again.
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    setrlimit(RLIMIT_FSIZE, &limit);
}

std::vector<std::string> folder_entries(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no set order, so the names are sorted for comparison.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that could not be opened streams nothing, leaving the text empty.
    text << in.rdbuf();
    return text.str();
}

}  // namespace write_faults
