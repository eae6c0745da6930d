// Replacing a file: every name the file system takes can be written, and the temporary files of
// processes that died are removed while those of running processes stay.
#include "replace_file.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string content_of(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_whole(const std::filesystem::path &path, const std::string &content)
{
    ReplacementFile out;
    if (!replacement_open(&out, path.c_str())) return false;
    fwrite(content.data(), 1, content.size(), out.file);
    return replacement_close(&out) && replacement_commit(&out, path.c_str());
}

// The id of a process that has ended.
long ended_process()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(ReplaceFile, EveryNameTheFileSystemTakesCanBeWritten)
{
    ScratchFolder folder;
    for (size_t length : {1u, 200u, 201u, 249u, 255u}) {
        const auto path = folder / std::string(length, 'n');
        ASSERT_TRUE(write_whole(path, "content")) << "a name of " << length << " characters";
        EXPECT_EQ(content_of(path), "content");
        std::filesystem::remove(path);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no temporary file is left";
}

TEST(ReplaceFile, TemporaryFileIsHiddenBesideTheTarget)
{
    ScratchFolder folder;
    const auto path = folder / "run.bin";
    ReplacementFile out;
    ASSERT_TRUE(replacement_open(&out, path.c_str()));
    const std::string temp = std::filesystem::path(out.temp_path).filename().string();
    EXPECT_EQ(std::filesystem::path(out.temp_path).parent_path(), folder.path());
    EXPECT_EQ(temp.rfind(".run.bin.partial-" + std::to_string(getpid()) + "-", 0), 0u) << temp;
    replacement_discard(&out);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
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
    for (const auto &name : removed) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    for (const auto &name : kept) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    EXPECT_EQ(remove_stale_replacements((folder / "missing").c_str()), 0);
}

}  // namespace
