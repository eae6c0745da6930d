// Locks on a folder: readers share it, a writer has it alone, a wait that runs out fails instead
// of hanging, and the lock ends with its object.
#include "fileio/folder_lock.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace {

// Short enough that a lock already held makes the constructor give up quickly with EWOULDBLOCK
// instead of waiting.
constexpr int kShortWaitMs = 50;

TEST(FolderLock, ReadersShareItAndAWriterHasItAlone)
{
    ScratchFolder folder;
    const char *path = folder.path().c_str();
    {
        const FolderLock reader(path, FolderLock::Kind::Shared, kShortWaitMs);
        const FolderLock other_reader(path, FolderLock::Kind::Shared, kShortWaitMs);
        EXPECT_TRUE(reader.held() && other_reader.held());
        // Both shared locks are still held in this scope, so the exclusive request must fail.
        const FolderLock writer(path, FolderLock::Kind::Exclusive, kShortWaitMs);
        EXPECT_FALSE(writer.held());
        EXPECT_EQ(writer.error(), EWOULDBLOCK);
    }
    // An optional, so that reset() can end the writer's lock partway through the test.
    std::optional<FolderLock> writer;
    writer.emplace(path, FolderLock::Kind::Exclusive, kShortWaitMs);
    ASSERT_TRUE(writer->held()) << "the readers' locks ended with them";
    // While the writer holds the folder, a shared and an exclusive request both fail.
    for (const FolderLock::Kind kind : {FolderLock::Kind::Shared, FolderLock::Kind::Exclusive}) {
        const FolderLock other(path, kind, kShortWaitMs);
        EXPECT_FALSE(other.held());
        EXPECT_EQ(other.error(), EWOULDBLOCK);
    }
    writer.reset();
    // A temporary lock: it is taken and released within this one expression.
    EXPECT_TRUE(FolderLock(path, FolderLock::Kind::Exclusive, kShortWaitMs).held());
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "the lock leaves nothing in the folder";
}

TEST(FolderLock, AFolderThatIsNotThereCannotBeLocked)
{
    ScratchFolder folder;
    const FolderLock missing((folder / "missing").c_str(), FolderLock::Kind::Shared, kShortWaitMs);
    EXPECT_FALSE(missing.held());
    EXPECT_EQ(missing.error(), ENOENT);
    // A regular file fails with ENOTDIR, unlike the missing name's ENOENT.
    const FolderLock file(folder.write("file", "x").c_str(), FolderLock::Kind::Shared, kShortWaitMs);
    EXPECT_FALSE(file.held());
    EXPECT_EQ(file.error(), ENOTDIR);
}

}  // namespace
