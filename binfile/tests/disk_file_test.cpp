/* Reading compiled program files from disk, and the one-line errors for what cannot be read. */
#include "binfile/compiled_file.h"
#include "binfile/disk_file.h"
#include "binfile/file_words.h"
#include "sample_programs.h"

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

class DiskFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "binfile.XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string path(const std::string &name) const { return (folder_ / name).string(); }

    std::string write(const std::string &name, const std::vector<uint8_t> &bytes) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    static std::string read_error(const std::string &file)
    {
        try {
            read_program_bytes(file);
        } catch (const FormatError &error) {
            return error.what();
        }
        return "";
    }

    fs::path folder_;
};

}  // namespace

TEST_F(DiskFile, ReadsAProgramWhole)
{
    const std::vector<uint8_t> bytes = binfile_test::gradient_like().bytes();
    const std::string file = write("gradient.bin", bytes);
    EXPECT_EQ(bytes, read_program_bytes(file));
    EXPECT_EQ(bytes.size(), read_compiled_file(file).size_bytes);
    const FileWords words = read_file_words(file);
    EXPECT_EQ(bytes.size(), words.size_bytes());
    EXPECT_EQ(3u, words.block_word(0, 0));
    EXPECT_EQ(0x10061504u, words.word(3072));
}

TEST_F(DiskFile, RefusesWhatCannotBeOpenedWithOneLine)
{
    EXPECT_EQ("cannot open: No such file or directory", read_error(path("missing.bin")));
    EXPECT_EQ("cannot open: it is a folder", read_error(folder_.string()));
    EXPECT_TRUE(read_file_words(path("missing.bin")).empty());
}
