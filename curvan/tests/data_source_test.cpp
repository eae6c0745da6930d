// Where the data come from and how far they are read: only a regular file by name, standard input
// whatever it is, and every source read only until the loader stops (at the first point beyond the
// data vectors) and never beyond the byte limit, so that endless input ends the run. Every run that
// could hang is fed through a pipe and killed at a deadline, so that it fails instead.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>

#include "curvan/curvan_app.h"
#include "scratch_folder.h"
#include "curvan/curvan_state.h"
#include "curvan/data_reader.h"
#include "curvan/data_text.h"
#include "curvan/load_data.h"
#include "run_curvan.h"
#include "curvan/run_error.h"

using run_curvan::RunCurvan;
using run_curvan::RunCurvanFed;
using run_curvan::WriteFile;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);
const std::string kTooMany = "Too many data points: at most 262145 can be fitted.\n";
const std::string kTooLong = "The data file is too long: at most 67108864 bytes are read.\n";
// The text of the first point beyond the vectors, when each point is "0 1\n".
constexpr std::size_t kPointsText = (curvan::MAX_DATA_SIZE + 2) * 4;

std::string Repeat(const std::string &text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

class DataSource : public ::testing::Test {
protected:
    // A run with nothing on standard input, killed at the deadline should it wait.
    run_curvan::Outcome RunWithDeadline(const std::vector<std::string> &args)
    {
        return RunCurvanFed(
            args, dir, [] { return std::string(); }, kDeadline);
    }
    // A file of text followed by a hole up to size bytes (it reads as NUL bytes, and costs no disk).
    void WriteSparse(const std::string &name, const std::string &text, off_t size)
    {
        WriteFile(dir + "/" + name, text);
        ASSERT_EQ(truncate((dir + "/" + name).c_str(), size), 0);
    }
    ScratchFolder scratch;
    std::string dir = scratch.path().string();
};

TEST_F(DataSource, OnlyARegularFileIsReadByName)
{
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir + "/socket";
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    std::filesystem::create_directory(dir + "/folder");
    WriteFile(dir + "/data.txt", "0 1\n1 0.5\n2 0.3\n");
    std::filesystem::create_symlink("/dev/zero", dir + "/zero-link");

    const std::vector<std::pair<std::string, std::string>> cases{
        {"/dev/zero", "The data file is a device, not a regular file.\n"},
        {"/dev/null", "The data file is a device, not a regular file.\n"},
        {"zero-link", "The data file is a device, not a regular file.\n"},  // a link is followed
        {"fifo", "The data file is a FIFO, not a regular file.\n"},         // never opened: no writer awaited
        {"socket", "The data file is a socket, not a regular file.\n"},
        {"folder", "The data file is a folder, not a regular file.\n"},
        {".", "The data file is a folder, not a regular file.\n"},
        {"/dev/stdin", "The data file is a FIFO, not a regular file.\n"},  // the feeding pipe, by name
    };
    for (const auto &[name, message] : cases) {
        const auto o = RunWithDeadline({name});
        EXPECT_EQ(o.out, message) << name;
        EXPECT_EQ(o.status, 1) << name;
    }
    close(sock);
    EXPECT_EQ(RunWithDeadline({"data.txt"}).status, 0);
}

TEST_F(DataSource, EndlessStandardInputEndsTheRunWithTheReason)
{
    struct Endless {
        const char *what;
        std::string head;   // written first
        std::string again;  // then written again and again
        std::string message;
        std::size_t most_fed;  // the most the pipe may take before the program stops reading
    };
    // What the program has read, plus what the pipe holds when it stops, plus a piece.
    constexpr std::size_t kSlack = std::size_t{1} << 20;
    const std::vector<Endless> cases{
        {"points without end (yes \"0 1\")", "", Repeat("0 1\n", 16384), kTooMany, kPointsText + kSlack},
        {"NUL bytes (/dev/zero)", "", std::string(65536, '\0'), kTooLong, curvan::MAX_TEXT_BYTES + kSlack},
        {"blank lines", "0 1\n", std::string(65536, '\n'), kTooLong, curvan::MAX_TEXT_BYTES + kSlack},
        {"a line that never ends after its point", "0 1 ", std::string(65536, 'x'), kTooLong,
         curvan::MAX_TEXT_BYTES + kSlack},
        {"a number that never ends", "0 1\n1 0.", std::string(65536, '5'), kTooLong,
         curvan::MAX_TEXT_BYTES + kSlack},
    };
    for (const auto &c : cases) {
        // The feeder is bounded too: should the program read on regardless, the run still ends.
        std::size_t given = 0;
        bool head_given = false;
        auto feed = [&]() -> std::string {
            if (!head_given) {
                head_given = true;
                if (!c.head.empty()) return c.head;
            }
            if (given > 4 * curvan::MAX_TEXT_BYTES) return "";
            given += c.again.size();
            return c.again;
        };
        std::size_t fed = 0;
        const auto o = RunCurvanFed({}, dir, feed, kDeadline, &fed);
        EXPECT_NE(o.status, run_curvan::kTimedOut) << c.what;
        EXPECT_EQ(o.out, c.message) << c.what;
        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_LE(fed, c.most_fed) << c.what;
    }
}

TEST_F(DataSource, AFileIsReadOnlyAsFarAsTheFirstPointBeyondTheLimit)
{
    // 262146 points, then a gigabyte of hole. Read through standard input from a descriptor of the
    // test's own, its offset afterwards shows how far the program read.
    const std::string points = Repeat("0 1\n", curvan::MAX_DATA_SIZE + 2);
    ASSERT_EQ(points.size(), kPointsText);
    WriteSparse("many.txt", points, off_t{1} << 30);
    WriteSparse("blank.txt", "0 1\n", off_t{1} << 30);
    struct Case {
        const char *file;
        std::string message;
        std::size_t most_read;
    };
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    for (const Case &c : {Case{"many.txt", kTooMany, kPointsText + kPiece},
                          Case{"blank.txt", kTooLong, curvan::MAX_TEXT_BYTES + 1 + kPiece}}) {
        const int fd = open((dir + "/" + c.file).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const pid_t pid = run_curvan::SpawnCurvan({}, dir, fd);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        const off_t read_to = lseek(fd, 0, SEEK_CUR);
        close(fd);
        const auto o = run_curvan::Collect(dir, run_curvan::ExitStatus(st));
        EXPECT_EQ(o.out, c.message) << c.file;
        EXPECT_LE(static_cast<std::size_t>(read_to), c.most_read) << c.file;
        // By name the same.
        EXPECT_EQ(RunCurvan({c.file}, dir).out, c.message) << c.file;
    }
}

TEST_F(DataSource, ATextOfExactlyTheByteLimitIsReadAndOneByteMoreIsNot)
{
    // The rest of the last line is ignored, NUL bytes included, up to the line end at the limit.
    const std::string clean = "0 1\n1 0.5\n2 0.3\n3 0.2\n";
    const std::string head = "0 1\n1 0.5\n2 0.3\n3 0.2 ";
    WriteFile(dir + "/clean.txt", clean);
    const auto expected = RunCurvan({"clean.txt"}, dir);
    ASSERT_EQ(expected.status, 0) << expected.out;
    for (const std::size_t size : {curvan::MAX_TEXT_BYTES, curvan::MAX_TEXT_BYTES + 1}) {
        WriteSparse("full.txt", head, static_cast<off_t>(size - 1));
        std::ofstream(dir + "/full.txt", std::ios::binary | std::ios::app) << '\n';
        ASSERT_EQ(std::filesystem::file_size(dir + "/full.txt"), size);
        const auto o = RunCurvan({"full.txt"}, dir);
        if (size == curvan::MAX_TEXT_BYTES) {
            EXPECT_EQ(o.out, expected.out);
            EXPECT_EQ(o.status, 0);
        } else {
            EXPECT_EQ(o.out, kTooLong);
            EXPECT_EQ(o.status, 1);
        }
    }
}

// A text handed to the reader a few bytes at a time, as a pipe may hand it over.
class Pieces : public curvan::DataReader::Source {
public:
    Pieces(std::string text, std::size_t step) : text_(std::move(text)), step_(step) {}
    bool More(std::string_view &text) override
    {
        if (text.size() >= text_.size()) return false;
        text = std::string_view(text_.data(), std::min(text_.size(), text.size() + step_));
        return true;
    }

private:
    std::string text_;
    std::size_t step_;
};

// What loading a text gives: the message of its error, or its points.
struct Loaded {
    std::string error;
    std::vector<double> x, y;
    bool operator==(const Loaded &) const = default;
};

Loaded Load(curvan::DataReader &reader)
{
    Loaded loaded;
    curvan::CreateArrays();
    try {
        curvan::LoadPoints(reader);
        loaded.x.assign(curvan::XValues, curvan::XValues + curvan::NumValues);
        loaded.y.assign(curvan::YValues, curvan::YValues + curvan::NumValues);
    } catch (const curvan::RunError &e) {
        loaded.error = e.what();
    }
    curvan::DestroyArrays();
    return loaded;
}

TEST(DataReader, TextInPiecesReadsAsTheWholeText)
{
    // Every break between pieces falls inside numbers, line ends, the byte-order mark, runs of
    // separators and Ctrl-Z; each text must give what it gives whole, points or message.
    const std::vector<std::string> texts{
        "0 1\n1 0.5\n2 0.3\n3 0.2\n",
        "\xEF\xBB\xBF"
        "0 1\r\n1 0.5\r\n2 0.3\r3 0.2",
        "\xEF\xBB",
        "\xEF\xBB\xBF",
        "\xEF\xBB"
        "0 1\n",
        "1.00000000000000000000000000001e-5 -123456789.987654321E+3 junk\n\n\t2 .5",
        "0 1\n1 1e\n",
        "0 1\n1 1e999\n",
        "0 1\n1 -\n",
        "0 1\n1 5x\n",
        "0 1\n1\n",
        "0 1\n1",
        "0 1\n\n",
        "0 1\r",
        "0 1\r\r\n2 3\n",
        "0 1\x1a",
        "0 1\n\x1a 2 3",
        "0 1\n1 \x1a 0.5\n",
        "0\x01"
        "1\n1\x0b"
        "0.5\n",
        "",
    };
    for (const std::string &text : texts) {
        curvan::DataReader whole_reader(text);
        const Loaded whole = Load(whole_reader);
        for (const std::size_t step : {1, 2, 3, 7}) {
            Pieces pieces(text, step);
            curvan::DataReader reader(pieces);
            EXPECT_EQ(Load(reader), whole) << "step " << step << ", text: " << text;
        }
    }
}

}  // namespace
