// Replacing a file: every name the file system takes can be written; what the name leads to
// decides how (a regular file is replaced whole with its permissions, a character device is
// written into, a link is followed, anything else is refused and left as it was); the temporary
// files of processes that died are removed while those of running processes stay.
#include "fileio/replace_file.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string content_of(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_whole(const fs::path &path, const std::string &content)
{
    ReplacementFile out;
    if (!replacement_open(&out, path.c_str())) return false;
    fwrite(content.data(), 1, content.size(), out.file);
    return replacement_close(&out) && replacement_commit(&out);
}

// The id of a process that has ended.
long ended_process()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

mode_t mode_of(const fs::path &path)
{
    struct stat info {};
    EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
    return info.st_mode;
}

bool is_character_device(const char *path)
{
    struct stat info {};
    return lstat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

// The umask of the process, set to `mask` for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(umask(mask)) {}
    ~Umask() { umask(previous_); }

private:
    mode_t previous_;
};

TEST(ReplaceFile, EveryNameTheFileSystemTakesCanBeWritten)
{
    ScratchFolder folder;
    for (size_t length : {1u, 200u, 201u, 249u, 255u}) {
        const auto path = folder / std::string(length, 'n');
        ASSERT_TRUE(write_whole(path, "content")) << "a name of " << length << " characters";
        EXPECT_EQ(content_of(path), "content");
        fs::remove(path);
    }
    EXPECT_TRUE(fs::is_empty(folder.path())) << "no temporary file is left";
}

TEST(ReplaceFile, TemporaryFileIsHiddenBesideTheTarget)
{
    ScratchFolder folder;
    const auto path = folder / "run.bin";
    ReplacementFile out;
    ASSERT_TRUE(replacement_open(&out, path.c_str()));
    const std::string temp = fs::path(out.temp_path).filename().string();
    EXPECT_EQ(fs::path(out.temp_path).parent_path(), folder.path());
    EXPECT_EQ(temp.rfind(".run.bin.partial-" + std::to_string(getpid()) + "-", 0), 0u) << temp;
    replacement_discard(&out);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(ReplaceFile, AnExistingFileKeepsItsPermissionsAndANewOneFollowsTheUmask)
{
    ScratchFolder folder;
    const Umask umask_027(027);
    for (const mode_t mode : {0600u, 0640u, 0604u, 0755u, 0444u}) {
        const fs::path path = folder.write("kept", "older");
        ASSERT_EQ(0, chmod(path.c_str(), mode));
        ASSERT_TRUE(write_whole(path, "newer")) << std::oct << mode;
        EXPECT_EQ(content_of(path), "newer");
        EXPECT_EQ(mode_of(path) & 07777, mode) << std::oct << mode;
        fs::remove(path);
    }
    // The set-id bits of a file are not handed on to content someone else wrote.
    const fs::path setuid = folder.write("setuid", "older");
    ASSERT_EQ(0, chmod(setuid.c_str(), 04755));
    ASSERT_TRUE(write_whole(setuid, "newer"));
    EXPECT_EQ(mode_of(setuid) & 07777, 0755u);

    ASSERT_TRUE(write_whole(folder / "new", "content"));
    EXPECT_EQ(mode_of(folder / "new") & 07777, 0640u) << "0666 less the umask 027";
}

TEST(ReplaceFile, ACharacterDeviceIsWrittenIntoAndNeverReplaced)
{
    ScratchFolder folder;
    // /dev/null takes every byte; through a link the device is written and the link stays.
    fs::create_symlink("/dev/null", folder / "null-link");
    for (const fs::path &path : {fs::path("/dev/null"), folder / "null-link"}) {
        ReplacementFile out;
        ASSERT_TRUE(replacement_open(&out, path.c_str())) << path << ": " << strerror(errno);
        EXPECT_TRUE(out.into_device);
        EXPECT_STREQ(out.temp_path, "");
        EXPECT_STREQ(out.target_path, "/dev/null");
        const std::string bytes(200000, 'x');  // more than the write buffer
        EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), out.file), bytes.size());
        EXPECT_TRUE(replacement_close(&out)) << strerror(errno);
        EXPECT_TRUE(replacement_commit(&out));
        EXPECT_TRUE(is_character_device("/dev/null")) << "/dev/null was replaced";
    }
    EXPECT_TRUE(fs::is_symlink(folder / "null-link"));
    EXPECT_EQ(fs::read_symlink(folder / "null-link"), "/dev/null");

    // /dev/full refuses every byte: the close says so, as a full disk would.
    ReplacementFile full;
    ASSERT_TRUE(replacement_open(&full, "/dev/full")) << strerror(errno);
    fwrite("data", 1, 4, full.file);
    errno = 0;
    EXPECT_FALSE(replacement_close(&full));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_STREQ(replacement_reason(&full, ENOSPC), "No space left on device");
    EXPECT_FALSE(replacement_commit(&full)) << "nothing left to commit after a failure";
    replacement_discard(&full);
    EXPECT_TRUE(is_character_device("/dev/full"));

    // A device node of its own (the null device under another name), where the system lets one
    // be made.
    const fs::path node = folder / "mynull";
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        ASSERT_TRUE(write_whole(node, "thrown away")) << strerror(errno);
        EXPECT_TRUE(is_character_device(node.c_str())) << "the node was replaced";
    }
    for (const auto &entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
}

TEST(ReplaceFile, AnythingButARegularFileOrACharacterDeviceIsRefusedAndLeftAsItIs)
{
    ScratchFolder folder;
    struct Case {
        const char *name;
        int error;
        const char *reason;
    };
    const Case cases[] = {
        {"folder", EISDIR, "Is a directory"},
        {"fifo", EINVAL, "it is a FIFO (a named pipe), not a regular file"},
        {"socket", EINVAL, "it is a socket, not a regular file"},
        {"disk", EINVAL, "it is a block device, not a regular file"},
    };
    fs::create_directory(folder / "folder");
    ASSERT_EQ(0, mkfifo((folder / "fifo").c_str(), 0644));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", (folder / "socket").c_str());
    ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address));
    const bool block_device = mknod((folder / "disk").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;

    for (const Case &c : cases) {
        if (std::string(c.name) == "disk" && !block_device) continue;  // no right to make one here
        const mode_t before = mode_of(folder / c.name);
        // Named directly and through a link.
        fs::create_symlink(c.name, folder / "link");
        for (const char *name : {c.name, "link"}) {
            ReplacementFile out;
            errno = 0;
            EXPECT_FALSE(replacement_open(&out, (folder / name).c_str())) << name;
            EXPECT_EQ(errno, c.error) << name;
            EXPECT_STREQ(replacement_reason(&out, errno), c.reason) << name;
            replacement_discard(&out);
        }
        EXPECT_EQ(mode_of(folder / c.name), before) << c.name << " was changed";
        EXPECT_TRUE(fs::is_symlink(folder / "link"));
        fs::remove(folder / "link");
    }
    close(sock);
    for (const auto &entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();

    // What takes the file's place while it is being written is not replaced either.
    const fs::path path = folder.write("later-a-fifo", "older");
    ReplacementFile out;
    ASSERT_TRUE(replacement_open(&out, path.c_str()));
    fputs("newer", out.file);
    ASSERT_TRUE(replacement_close(&out));
    fs::remove(path);
    ASSERT_EQ(0, mkfifo(path.c_str(), 0644));
    errno = 0;
    EXPECT_FALSE(replacement_commit(&out));
    EXPECT_STREQ(replacement_reason(&out, errno), "it is a FIFO (a named pipe), not a regular file");
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_STREQ(out.temp_path, "");
}

TEST(ReplaceFile, ALinkIsFollowedToTheFileItLeadsToAndStays)
{
    ScratchFolder folder;
    fs::create_directories(folder / "kept");
    const fs::path target = folder.write("kept/data.txt", "older");
    ASSERT_EQ(0, chmod(target.c_str(), 0600));
    fs::create_symlink("kept/data.txt", folder / "relative");      // from the link's own folder
    fs::create_symlink(folder / "relative", folder / "absolute");  // a link to a link

    for (const char *link : {"relative", "absolute"}) {
        ASSERT_TRUE(write_whole(folder / link, link)) << link << ": " << strerror(errno);
        EXPECT_EQ(content_of(target), link);
        EXPECT_EQ(mode_of(target) & 07777, 0600u);
        EXPECT_TRUE(fs::is_symlink(folder / link));
    }
    EXPECT_EQ(fs::read_symlink(folder / "relative"), "kept/data.txt");

    // A link that leads nowhere yet: the file is made where it ends.
    fs::create_symlink("kept/new.txt", folder / "dangling");
    ASSERT_TRUE(write_whole(folder / "dangling", "made"));
    EXPECT_EQ(content_of(folder / "kept/new.txt"), "made");
    EXPECT_TRUE(fs::is_symlink(folder / "dangling"));

    // A loop of links leads nowhere at all.
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    ReplacementFile out;
    errno = 0;
    EXPECT_FALSE(replacement_open(&out, (folder / "loop-a").c_str()));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(fs::is_symlink(folder / "loop-a") && fs::is_symlink(folder / "loop-b"));
}

TEST(ReplaceFile, LeftoversOfEndedProcessesAreRemoved)
{
    ScratchFolder folder;
    const std::string dead = std::to_string(ended_process());
    const std::string alive = std::to_string(getpid());
    const std::vector<std::string> removed = {
        ".run.mat.partial-" + dead,              // the name earlier exports used
        ".run.mat.partial-" + dead + "-1",       // ... and its second attempt
        ".run.mat.partial-" + dead + "-a1B2c3",  // the name used now
    };
    const std::vector<std::string> kept = {
        ".run.mat.partial-" + alive + "-a1B2c3",  // a running export
        "run.mat",
        ".run.mat.partial-",                      // no process id
        ".run.mat.partial-" + dead + "-toolong",  // not a name we make
        "run.mat.partial-" + dead,                // not hidden
        ".partial-" + dead + ".mat",
    };
    for (const auto &name : removed) folder.write(name, "x");
    for (const auto &name : kept) folder.write(name, "x");

    EXPECT_EQ(remove_stale_replacements(folder.path().c_str()), static_cast<int>(removed.size()));
    for (const auto &name : removed) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto &name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_EQ(remove_stale_replacements((folder / "missing").c_str()), 0);
}

TEST(ReplaceFile, EveryReplacementSweepsTheFolderItWritesTo)
{
    ScratchFolder folder;
    fs::create_directories(folder / "out");
    const std::string dead = std::to_string(ended_process());
    const std::string alive = std::to_string(getpid());
    folder.write("out/.run.bin.partial-" + dead + "-1", "left by a killed run");
    folder.write("out/.other.txt.partial-" + dead + "-2", "left by another killed run");
    folder.write("out/.run.bin.partial-" + alive + "-7", "a run still writing");
    folder.write(".top.partial-" + dead + "-1", "not in the folder written to");

    ASSERT_TRUE(write_whole(folder / "out/run.bin", "program"));
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(folder / "out")) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".run.bin.partial-" + alive + "-7", "run.bin"}));
    EXPECT_TRUE(fs::exists(folder / (".top.partial-" + dead + "-1")));
}

}  // namespace

namespace {

std::vector<std::string> names_in(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplaceFile, AReplacementLeftUncommittedLeavesNothingBehind)
{
    ScratchFolder folder;
    const fs::path target = folder / "result";
    ASSERT_TRUE(write_whole(target, "old\n"));
    {
        // Given up while open, and once closed but not committed.
        ReplacementFile open_one;
        ASSERT_TRUE(replacement_open(&open_one, target.c_str()));
        fputs("new\n", open_one.file);
        ReplacementFile closed_one;
        ASSERT_TRUE(replacement_open(&closed_one, target.c_str()));
        fputs("newer\n", closed_one.file);
        ASSERT_TRUE(replacement_close(&closed_one));
        EXPECT_EQ(names_in(folder.path()).size(), 3u) << "two temporary files beside the target";
    }
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"result"});
    EXPECT_EQ(content_of(target), "old\n");

    // A replacement moves: the moved-to one commits, the moved-from one has nothing to remove.
    {
        ReplacementFile first;
        ASSERT_TRUE(replacement_open(&first, target.c_str()));
        fputs("moved\n", first.file);
        std::vector<ReplacementFile> held;
        held.push_back(std::move(first));
        EXPECT_EQ(first.file, nullptr);
        EXPECT_STREQ(first.temp_path, "");
        ASSERT_TRUE(replacement_close(&held[0]));
        ASSERT_TRUE(replacement_commit(&held[0]));
    }
    EXPECT_EQ(content_of(target), "moved\n");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"result"});
}

TEST(ReplaceFile, WithoutABufferEveryWriteReachesTheFileAtOnce)
{
    ScratchFolder folder;
    const fs::path target = folder / "program.bin";
    ASSERT_TRUE(write_whole(target, "old\n"));
    std::string content(20000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 256);

    ReplacementFile out;
    ASSERT_TRUE(replacement_open_unbuffered(&out, target.c_str()));
    EXPECT_EQ(out.buffer, nullptr);
    ASSERT_EQ(fwrite(content.data(), 1, 16384, out.file), 16384u);
    EXPECT_EQ(fs::file_size(out.temp_path), 16384u) << "no byte held back in a buffer";
    ASSERT_EQ(fwrite(content.data() + 16384, 1, content.size() - 16384, out.file), content.size() - 16384);
    EXPECT_EQ(fs::file_size(out.temp_path), content.size());
    EXPECT_EQ(content_of(target), "old\n") << "the old file stays until the commit";
    ASSERT_TRUE(replacement_close(&out));
    ASSERT_TRUE(replacement_commit(&out));
    EXPECT_EQ(content_of(target), content);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"program.bin"});
}

TEST(ReplaceFile, AWriteBeyondTheFileSizeLimitFailsAndTheProcessLivesOn)
{
    ScratchFolder folder;
    const fs::path target = folder / "big";
    // In a child, whose limit and signal handling the test runner does not share.
    const pid_t child = fork();
    if (child == 0) {
        struct rlimit limit = {4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        const std::string content(100000, 'x');
        for (int round = 0; round < 3; ++round) {  // the second after the first has closed
            ReplacementFile out;
            const bool opened = round < 2 ? replacement_open(&out, target.c_str())
                                          : replacement_open_unbuffered(&out, target.c_str());
            if (!opened) _exit(11);
            fwrite(content.data(), 1, content.size(), out.file);
            if (replacement_close(&out) || errno != EFBIG) _exit(12);
        }
        // The signal stays caught for the process, by a handler: a program it starts gets the
        // default again (an ignored signal would stay ignored there).
        struct sigaction now {};
        sigaction(SIGXFSZ, nullptr, &now);
        if (now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(names_in(folder.path()).empty()) << "no temporary file left";
}

}  // namespace
