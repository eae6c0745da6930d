/* Reading compiled program files from disk: regular files only, never more than the largest sound
 * program, and a one-line error for everything else, without blocking on a pipe. */
#include "binfile/compiled_file.h"
#include "disk_file.h"
#include "binfile/file_words.h"
#include "sample_programs.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace binfile;

namespace {

// Each test gets its own scratch folder. folder_ is declared after scratch_ so it is initialised
// from it.
class DiskFile : public ::testing::Test {
protected:
    std::string path(const std::string &name) const { return (folder_ / name).string(); }

    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    // A file of `size` bytes that takes no room on the disk.
    std::string sparse(const std::string &name, off_t size) const
    {
        // Creates an empty file, then resize_file extends it without writing any data, so even
        // 2^31 bytes cost almost no disk space.
        std::ofstream(path(name)).close();
        fs::resize_file(path(name), static_cast<std::uintmax_t>(size));
        return path(name);
    }

    // Returns the FormatError text, or "" when the read succeeds.
    static std::string read_error(const std::string &file)
    {
        try {
            read_program_bytes(file);
        } catch (const FormatError &error) {
            return error.what();
        }
        return "";
    }

    ScratchFolder scratch_;

    const fs::path folder_ = scratch_.path();
};

}  // namespace

TEST_F(DiskFile, ReadsAProgramWhole)
{
    const std::vector<uint8_t> bytes = binfile_test::gradient_like().bytes();
    const std::string file = write("gradient.bin", bytes);
    // The bytes come back exactly as written.
    EXPECT_EQ(bytes, read_program_bytes(file));
    EXPECT_EQ(bytes.size(), read_compiled_file(file).size_bytes);
    const FileWords words = read_file_words(file);
    EXPECT_EQ(bytes.size(), words.size_bytes());
    // Word 0 of the first table block is the block tag 3.
    EXPECT_EQ(3u, words.block_word(0, 0));
    EXPECT_EQ(0x10061504u, words.word(3072));
}

TEST_F(DiskFile, RefusesWhatIsNoProgramFileWithOneLine)
{
    // A FIFO with no writer: opening it for reading would block, so it must be refused before it
    // is read.
    ASSERT_EQ(0, mkfifo(path("pipe").c_str(), 0600));
    const struct {
        std::string file;
        const char *error;
    } cases[] = {
        {path("missing.bin"), "cannot open: No such file or directory"},
        {folder_.string(), "cannot open: it is a folder"},
        {path("pipe"), "cannot open: it is not a regular file (a pipe, a device or a socket)"},
        {"/dev/zero", "cannot open: it is not a regular file (a pipe, a device or a socket)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.error, read_error(c.file)) << c.file;
        // read_file_words gives an empty result for these instead of throwing.
        EXPECT_TRUE(read_file_words(c.file).empty()) << c.file;
    }
}

TEST_F(DiskFile, NothingLargerThanAFullTableMemoryIsRead)
{
    // 16384 bytes of image and 257 blocks of 8192 bytes carry the 524288 words of the table memory.
    ASSERT_EQ(2121728, kMaxFileBytes);
    EXPECT_EQ(static_cast<std::size_t>(kMaxFileBytes),
              read_program_bytes(sparse("largest.bin", kMaxFileBytes)).size());
    EXPECT_EQ("too large: 2121729 bytes, but a compiled program holds at most 2121728 bytes (the image and "
              "the table blocks of a full table memory)",
              read_error(sparse("one_more.bin", kMaxFileBytes + 1)));
    // 2^31 bytes, one more than the largest 32-bit signed value; the error must still give the
    // exact size.
    const std::string huge = sparse("huge.bin", off_t{1} << 31);
    EXPECT_NE(std::string::npos, read_error(huge).find("too large: 2147483648 bytes"));
    EXPECT_TRUE(read_file_words(huge).empty());
}
