// Input files: only regular files open, a byte-order mark is skipped, reading stops at the limit,
// and lines come out as the C library's fgets gives them.
#include "input_file.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Every line of the file as input_gets gives it with a line buffer of `size` bytes.
std::vector<std::string> lines_of(const std::filesystem::path &path, int size, size_t limit = 1 << 20)
{
    InputFile in;
    std::vector<std::string> lines;
    if (!input_open(&in, path.c_str(), limit)) return lines;
    std::vector<char> line(static_cast<size_t>(size));
    while (input_gets(line.data(), size, &in) != nullptr) lines.emplace_back(line.data());
    input_close(&in);
    return lines;
}

// The same with the C library's fopen and fgets.
std::vector<std::string> fgets_lines_of(const std::filesystem::path &path, int size)
{
    std::vector<std::string> lines;
    FILE *file = fopen(path.c_str(), "r");
    std::vector<char> line(static_cast<size_t>(size));
    while (fgets(line.data(), size, file) != nullptr) lines.emplace_back(line.data());
    fclose(file);
    return lines;
}

TEST(InputFile, LinesComeOutAsFgetsGivesThem)
{
    ScratchFolder folder;
    const std::string long_line(300, 'x');
    const auto path = folder.write("text", "NS 16\n\nDS 4\r\n" + long_line + "\nlast line without end");
    for (int size : {2, 8, 128, 1024}) {
        EXPECT_EQ(lines_of(path, size), fgets_lines_of(path, size)) << "line buffer of " << size;
    }
    // Across the reader's own buffer of 4096 bytes, with a mark in front.
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; i < 900; ++i) text += "line " + std::to_string(i) + std::string(i % 17, 'x') + "\n";
    const auto marked = folder.write("long", text);
    const auto plain = folder.write("long-plain", text.substr(3));
    for (int size : {7, 128}) EXPECT_EQ(lines_of(marked, size), fgets_lines_of(plain, size)) << size;

    InputFile in;
    ASSERT_TRUE(input_open(&in, marked.c_str(), 1 << 20));
    std::string whole(text.size(), '\0');
    ASSERT_EQ(input_getc(&in), 'l');
    const size_t got = input_read(&in, whole.data(), whole.size());
    EXPECT_EQ(std::string("l") + whole.substr(0, got), text.substr(3)) << "a read crosses the buffer";
    input_close(&in);
}

TEST(InputFile, ByteOrderMarkAtTheStartIsSkipped)
{
    ScratchFolder folder;
    const auto marked = folder.write("marked", "\xEF\xBB\xBFNS 16\nDS 4\n");
    EXPECT_EQ(lines_of(marked, 128), (std::vector<std::string>{"NS 16\n", "DS 4\n"}));
    // Only a whole mark at the very start is one; a file shorter than a mark reads as it is.
    const auto short_file = folder.write("short", "\xEF\xBB");
    EXPECT_EQ(lines_of(short_file, 128), (std::vector<std::string>{"\xEF\xBB"}));
    const auto later = folder.write("later", "NS 16\n\xEF\xBB\xBF");
    EXPECT_EQ(lines_of(later, 128), (std::vector<std::string>{"NS 16\n", "\xEF\xBB\xBF"}));
}

TEST(InputFile, ReadingStopsAtTheLimit)
{
    ScratchFolder folder;
    const auto path = folder.write("text", "\xEF\xBB\xBF"
                                           "abcdef\nghij\n");
    // The limit counts the bytes after the mark.
    EXPECT_EQ(lines_of(path, 128, 9), (std::vector<std::string>{"abcdef\n", "gh"}));

    InputFile in;
    ASSERT_TRUE(input_open(&in, path.c_str(), 4));
    char buffer[16];
    EXPECT_EQ(input_read(&in, buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(input_getc(&in), EOF);
    EXPECT_TRUE(in.limit_reached);
    EXPECT_FALSE(input_error(&in));

    // Read again from the start, past the mark, with a limit of its own.
    ASSERT_TRUE(input_rewind(&in, 8));
    EXPECT_FALSE(in.limit_reached);
    EXPECT_EQ(input_read(&in, buffer, sizeof buffer), 8u);
    EXPECT_EQ(std::string(buffer, 8), "abcdef\ng");
    input_close(&in);
    EXPECT_FALSE(input_rewind(&in, 8)) << "a closed file";
}

TEST(InputFile, OnlyRegularFilesOpen)
{
    ScratchFolder folder;
    const auto fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    InputFile in;
    // A FIFO without a writer would block an ordinary open for ever.
    EXPECT_FALSE(input_open(&in, fifo.c_str(), 100));
    EXPECT_EQ(in.fd, -1);
    EXPECT_FALSE(input_open(&in, folder.path().c_str(), 100));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(input_open(&in, "/dev/zero", 100));
    EXPECT_FALSE(input_open(&in, (folder / "missing").c_str(), 100));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(input_open(&in, "", 100));

    // A symbolic link to a regular file is that file.
    const auto target = folder.write("target", "x\n");
    std::filesystem::create_symlink(target, folder / "link");
    EXPECT_EQ(lines_of(folder / "link", 128), (std::vector<std::string>{"x\n"}));
}

}  // namespace
