// Input files: only regular files open, a byte-order mark is skipped, reading stops at the limit,
// and lines come out as the C library's fgets gives them.
#include "fileio/input_file.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

bool descriptor_open(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

TEST(InputFile, ClosesItselfAndMovesWithItsPlaceInTheFile)
{
    ScratchFolder folder;
    const auto path = folder.write("text", "\xEF\xBB\xBF" "first\nsecond\n");
    int fd = -1;
    {
        InputFile in;
        ASSERT_TRUE(input_open(&in, path.c_str(), 1 << 20));
        fd = in.fd;
        char line[64];
        ASSERT_NE(input_gets(line, sizeof line, &in), nullptr);
        InputFile moved(std::move(in));
        EXPECT_EQ(in.fd, -1) << "the file went with the move";
        EXPECT_EQ(input_gets(line, sizeof line, &in), nullptr);
        ASSERT_NE(input_gets(line, sizeof line, &moved), nullptr);
        EXPECT_STREQ(line, "second\n") << "the move keeps the place and the buffered bytes";
        EXPECT_TRUE(descriptor_open(fd));
    }
    EXPECT_FALSE(descriptor_open(fd)) << "the descriptor is closed when the file goes out of scope";

    // Opening again on the same record closes the file it held first.
    InputFile in;
    ASSERT_TRUE(input_open(&in, path.c_str(), 100));
    const int first = in.fd;
    ASSERT_TRUE(input_open(&in, path.c_str(), 100));
    EXPECT_TRUE(first == in.fd || !descriptor_open(first));
}

TEST(ReadFile, WholeFileOrTheReason)
{
    ScratchFolder folder;
    struct Case {
        const char *name;
        std::string content;
        size_t limit;
        ByteOrderMark mark;
        bool ok;
        std::string text;
        int error;
    };
    const std::string marked = "\xEF\xBB\xBF" "abc\n";
    const Case cases[] = {
        {"plain", "NS 16\nDS 4\n", 100, ByteOrderMark::Skip, true, "NS 16\nDS 4\n", 0},
        {"empty", "", 100, ByteOrderMark::Skip, true, "", 0},
        {"marked", marked, 100, ByteOrderMark::Skip, true, "abc\n", 0},
        {"marked-kept", marked, 100, ByteOrderMark::Keep, true, marked, 0},
        // The limit counts the bytes after a skipped mark: exactly at it is whole, one more is not.
        {"at-limit", marked, 4, ByteOrderMark::Skip, true, "abc\n", 0},
        {"over-limit", marked, 3, ByteOrderMark::Skip, false, "abc", EFBIG},
        {"kept-over-limit", marked, 4, ByteOrderMark::Keep, false, marked.substr(0, 4), EFBIG},
    };
    for (const Case &c : cases) {
        const auto path = folder.write(c.name, c.content);
        const FileText file = read_file(path.c_str(), c.limit, c.mark);
        EXPECT_EQ(file.ok, c.ok) << c.name;
        EXPECT_TRUE(file.opened) << c.name;
        EXPECT_EQ(file.text, c.text) << c.name;
        EXPECT_EQ(file.error, c.error) << c.name;
        EXPECT_EQ(file.limit_reached, c.error == EFBIG) << c.name;
        EXPECT_EQ(file.size_at_open, c.content.size()) << c.name;
    }
    // A file larger than the first guess of its size: it grew since it was looked at, or /proc.
    const std::string big(300000, 'x');
    EXPECT_EQ(read_file(folder.write("big", big).c_str(), big.size()).text, big);

    const FileText missing = read_file((folder / "missing").c_str(), 100);
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(read_file(folder.path().c_str(), 100).error, EISDIR);
    EXPECT_EQ(read_file("/dev/zero", 100).error, EINVAL) << "a device is never read";
}

}  // namespace
