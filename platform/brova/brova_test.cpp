// The data-link stand-in: what it serves from the data folder, what it says on standard error
// when it cannot serve it, and that it never writes past the buffer sizes its callers give.
#include "brova/brova.h"
#include "scratch_folder.h"
#include "fileio/folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What this process writes to standard error while the object lives.
class StderrCapture {
public:
    StderrCapture()
    {
        // Flushing first sends anything already buffered to the real standard error, so only text
        // written after construction lands in the capture.
        fflush(stderr);
        file_ = tmpfile();
        // saved_ keeps a duplicate of the original descriptor 2 so restore() can put it back.
        // Descriptor 2 then points at the temporary file, which catches writes through stderr and
        // through the raw descriptor alike.
        saved_ = dup(STDERR_FILENO);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        restore();
        fclose(file_);
    }
    // Ends the capture before reading, so anything written after this call goes to the real
    // standard error. A second call reads the same file from its start.
    std::string text()
    {
        restore();
        std::string all;
        rewind(file_);
        for (int c; (c = fgetc(file_)) != EOF;) all += char(c);
        return all;
    }

private:
    // Guarded by saved_ so that text() followed by the destructor restores once and never closes
    // the same descriptor twice.
    void restore()
    {
        if (saved_ < 0) return;
        fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    FILE *file_;
    // Descriptor of the original standard error, or -1 once it has been restored.
    int saved_;
};

// Runs body in a child process and returns its exit status, or -1 when it has not ended after
// `seconds` (it is then killed): a call that blocks fails the test instead of hanging it.
template <typename Body>
int run_with_timeout(double seconds, Body body)
{
    const pid_t pid = fork();
    // _exit skips the child's exit handlers and gtest's own teardown. Only the low 8 bits of
    // body's result reach the parent, so bodies return small codes such as 0 or 1.
    if (pid == 0) _exit(body());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    // Polls every 5 ms without blocking. A child that ends by a signal rather than by exiting is
    // also reported as -1.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Each test gets a fresh scratch root with an empty "!!Data" folder, and TESSORA_ROOT points the
// link at that root.
class BrovaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root_ / "!!Data");
        setenv("TESSORA_ROOT", root_.c_str(), 1);
    }
    void TearDown() override
    {
        // Closing here means no test starts with a link left open by the one before it.
        CloseNMRDataLink();
        unsetenv("TESSORA_ROOT");
    }
    void write(const char *name, const std::string &text)
    {
        // Binary mode writes line ends exactly as given, so "\r\n" and other bytes reach the file
        // unchanged.
        std::ofstream(root_ / "!!Data" / name, std::ios::binary) << text;
    }
    std::string path(const char *name) const { return (root_ / "!!Data" / name).string(); }
    ScratchFolder scratch_;
    // Declared after scratch_ so that scratch_ is already constructed when its path() initializes
    // root_.
    const fs::path root_ = scratch_.path();
};

TEST_F(BrovaTest, ServesPointsSkippingCommentsAndBlankLines)
{
    // The file name is in capitals while other tests write "current.dat", and the expectation is
    // that it is still served. The text mixes a remark, an empty line, leading blanks, a tab and
    // "\r\n"; only two lines are points.
    write("Current.DAT", "# re im\n1.5 -2\n\n  3e2\t4.25  \r\n");
    EXPECT_EQ(1, TessoraDataLink());
    double re[4] = {}, im[4] = {};
    EXPECT_EQ(2, GetData(4, re, im));
    EXPECT_EQ(1.5, re[0]);
    EXPECT_EQ(-2.0, im[0]);
    EXPECT_EQ(300.0, re[1]);
    EXPECT_EQ(4.25, im[1]);
}

TEST_F(BrovaTest, DataItCannotHandOverWholeIsRefusedNamingTheFileTheLineAndWhy)
{
    double re[2] = {}, im[2] = {};
    EXPECT_EQ(-1, GetData(2, re, im));  // link not open
    EXPECT_EQ(0, TessoraDataLink());
    StderrCapture quiet;
    // With the link open but no files in the folder, GetData gives 0 rather than -1, and the quiet
    // capture checks that this case prints nothing.
    EXPECT_EQ(0, GetData(2, re, im));  // no data set
    EXPECT_EQ("", quiet.text());

    const std::string dat = path("current.dat");
    struct Case {
        std::string points;
        std::string message;
    };
    const Case cases[] = {
        {"1 2\n3\n", dat + " line 2: \"3\" is not a pair of numbers"},
        {"# re im\n\n1 2 3\r\n", dat + " line 3: \"1 2 3\" is not a pair of numbers"},
        {"1 2\n1.5 abc\n", dat + " line 2: \"1.5 abc\" is not a pair of numbers"},
        {"1 1\n2 2\n3 3\n", dat + ": more than 2 points"},
    };
    for (const Case &c : cases) {
        write("current.dat", c.points);
        // Reopened without closing, so each case's new file is the one read.
        TessoraDataLink();  // the link serves the data set as it was when it was opened
        StderrCapture err;
        EXPECT_EQ(-1, GetData(2, re, im)) << c.points;
        EXPECT_EQ("data link: " + c.message + "\n", err.text());
    }

    // A file longer than any data set (here a sparse one) is refused before it is read.
    write("current.dat", "1 2\n");
    // Sets the size to 67108864 + 4 bytes, four past the limit named in the message. The added
    // bytes are a hole, so no disk is spent.
    fs::resize_file(dat, (64u << 20) + 4);
    TessoraDataLink();
    StderrCapture err;
    EXPECT_EQ(-1, GetData(2, re, im));
    EXPECT_EQ("data link: " + dat + ": longer than 67108864 bytes, more than any data set holds\n",
              err.text());
}

TEST_F(BrovaTest, LargeDataSetsAreReadWholeWithLinesCountedAcrossReadBlocks)
{
    // A comment line longer than a block of reading, then 100,000 points (about 4 MB).
    std::string text = "#" + std::string(1536 * 1024, '=') + "\n";
    constexpr int32_t n = 100000;
    std::vector<double> want_re(n), want_im(n);
    for (int32_t k = 0; k < n; ++k) {
        want_re[k] = 8000.0 * std::sin(0.01 * k) / (1 + k);
        want_im[k] = -std::cos(0.37 * k) * 1e-3 * k;
        char line[64];
        // "%.17g" prints each double in a form that reads back to the same value, so the exact ==
        // comparison below is fair.
        snprintf(line, sizeof line, "%.17g %.17g\n", want_re[k], want_im[k]);
        text += line;
    }
    write("current.dat", text);
    EXPECT_EQ(1, TessoraDataLink());
    // One slot more than the points, so the count, not the capacity, ends the read. The spare slot
    // is dropped before comparing.
    std::vector<double> re(n + 1), im(n + 1);
    ASSERT_EQ(n, GetData(n + 1, re.data(), im.data()));
    re.pop_back();
    im.pop_back();
    EXPECT_TRUE(want_re == re && want_im == im);

    StderrCapture too_many;
    // A capacity of n - 1 = 99999 cannot hold 100000 points, and the message names that capacity.
    EXPECT_EQ(-1, GetData(n - 1, re.data(), im.data()));
    EXPECT_EQ("data link: " + path("current.dat") + ": more than 99999 points\n", too_many.text());

    write("current.dat", text + "1.5 abc\n");
    TessoraDataLink();
    StderrCapture bad_line;
    EXPECT_EQ(-1, GetData(n + 1, re.data(), im.data()));
    EXPECT_EQ("data link: " + path("current.dat") + " line 100002: \"1.5 abc\" is not a pair of numbers\n",
              bad_line.text());
}

TEST_F(BrovaTest, TheLinkServesTheDataSetAsItWasWhenItWasOpened)
{
    write("current.dat", "1 1\n");
    write("current.par", "points 1\n");
    ASSERT_EQ(1, TessoraDataLink());
    // A new data set takes the names, as the simulator puts it in place.
    write("next.dat", "1 1\n2 2\n");
    write("next.par", "points 2\n");
    // The renames replace both files after the link opened. The loop then checks that neither call
    // switches to the new pair.
    fs::rename(path("next.dat"), path("current.dat"));
    fs::rename(path("next.par"), path("current.par"));

    double re[4] = {}, im[4] = {};
    // kind holds at most four characters and the terminator, enough for "num" or "text".
    char value[32] = "", kind[5] = "";
    for (int call = 0; call < 2; ++call) {  // as often as it is asked
        EXPECT_EQ(1, GetData(4, re, im));
        ASSERT_NE(0, GetParameter("points", value, kind));
        EXPECT_STREQ("1", value);
    }
    CloseNMRDataLink();
    ASSERT_EQ(1, TessoraDataLink());
    EXPECT_EQ(2, GetData(4, re, im));
    ASSERT_NE(0, GetParameter("points", value, kind));
    EXPECT_STREQ("2", value);
}

TEST_F(BrovaTest, TheLinkOpensBothFilesOnlyWhileNoWriterHoldsTheDataFolder)
{
    write("current.dat", "1 1\n");
    write("current.par", "points 1\n");
    write("next.dat", "1 1\n2 2\n");
    write("next.par", "points 2\n");
    // A writer renames the two files under the folder's exclusive lock, with a pause between
    // them; the link, opened during the pause, must wait and serve the new pair whole.
    std::atomic<bool> first_renamed = false;
    std::thread writer([&] {
        // The exclusive lock is held for both renames. After the first rename the main thread
        // opens the link while the .par file is still the old one.
        FolderLock lock((root_ / "!!Data").c_str(), FolderLock::Kind::Exclusive);
        // An ASSERT in the thread only returns from the lambda; it cannot stop the test body.
        ASSERT_TRUE(lock.held());
        fs::rename(path("next.dat"), path("current.dat"));
        first_renamed = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        fs::rename(path("next.par"), path("current.par"));
    });
    while (!first_renamed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Expected to wait for the lock to be released, which takes at least the 200 ms pause, and
    // then read both renamed files.
    const int32_t opened = TessoraDataLink();
    writer.join();
    EXPECT_EQ(1, opened);
    double re[4] = {}, im[4] = {};
    char value[32] = "", kind[5] = "";
    EXPECT_EQ(2, GetData(4, re, im));
    ASSERT_NE(0, GetParameter("points", value, kind));
    EXPECT_STREQ("2", value) << "the points of one data set with the parameters of another";
}

TEST_F(BrovaTest, AByteOrderMarkIsSkipped)
{
    write("current.dat", "\xEF\xBB\xBF"
                         "1.5 -2\n");
    write("current.par", "\xEF\xBB\xBF"
                         "sf 20.5\n");
    EXPECT_EQ(1, TessoraDataLink());
    double re[1] = {}, im[1] = {};
    EXPECT_EQ(1, GetData(1, re, im));
    EXPECT_EQ(1.5, re[0]);
    char value[32] = "";
    char kind[5] = "";
    EXPECT_NE(0, GetParameter("sf", value, kind));
    EXPECT_STREQ("20.5", value);
}

TEST_F(BrovaTest, AnythingButARegularFileIsNoDataSetAndNeverBlocks)
{
    struct Case {
        const char *name;
        const char *why;
    };
    // A FIFO blocks an open for reading until some writer appears, and /dev/zero, reached through
    // a symbolic link, never ends. Either would hang the link if it were opened in the test
    // process.
    for (const Case c : {Case{"fifo", "it is not a regular file"},
                         Case{"/dev/zero", "it is not a regular file"}, Case{"folder", "it is a folder"}}) {
        for (const char *file : {"current.dat", "current.par"}) {
            fs::remove_all(path(file));
            if (strcmp(c.name, "fifo") == 0)
                ASSERT_EQ(0, mkfifo(path(file).c_str(), 0644));
            else if (strcmp(c.name, "folder") == 0)
                fs::create_directory(path(file));
            else
                fs::create_symlink(c.name, path(file));
        }
        // Created before the fork, so the child inherits the redirected descriptor and its
        // messages land in this capture.
        StderrCapture err;
        // Exit status 0 when the link served nothing at all.
        const int status = run_with_timeout(10, [] {
            double re[2], im[2];
            char value[32], kind[5];
            const bool nothing = TessoraDataLink() == 0 && GetData(2, re, im) == 0 &&
                                 GetParameter("sf", value, kind) == 0 &&
                                 GetParameter("filter", value, kind) == 0;
            return nothing ? 0 : 1;
        });
        // -1 means the child was killed at the deadline, or died by a signal.
        EXPECT_EQ(0, status) << c.name << (status == -1 ? ": blocked" : "");
        EXPECT_EQ("data link: " + path("current.dat") + " cannot be opened (" + c.why +
                      "); there is no data set\n" + "data link: " + path("current.par") +
                      " cannot be opened (" + c.why + "); there are no parameters\n",
                  err.text())
            << c.name;
    }
}

TEST_F(BrovaTest, MissingInstallationFolderServesNothing)
{
    write("current.dat", "1 2\n");
    write("current.par", "sf 20\n");
    std::ofstream(root_ / "file") << "not a folder";
    struct Case {
        fs::path root;
        const char *problem;
    };
    for (const Case &c : {Case{root_ / "none", "does not exist"}, Case{root_ / "file", "is not a folder"}}) {
        // Overrides the fixture's value; TearDown unsets it afterwards.
        setenv("TESSORA_ROOT", c.root.c_str(), 1);
        StderrCapture err;
        // The message is expected once, from opening. GetData and GetParameter add nothing to it.
        EXPECT_EQ(0, TessoraDataLink());
        double re[1] = {}, im[1] = {};
        EXPECT_EQ(0, GetData(1, re, im));
        char value[32] = "", kind[5] = "";
        EXPECT_EQ(0, GetParameter("sf", value, kind));
        EXPECT_EQ("data link: installation folder " + c.root.string() + " " + c.problem +
                      " (from TESSORA_ROOT); there is no data set\n",
                  err.text());
        // Closed so the next root is looked up by a fresh open.
        CloseNMRDataLink();
    }
}

TEST_F(BrovaTest, ParametersIgnoreCaseAndTheLastLineCounts)
{
    // "SF" and "sf" are one name, and the later line wins with only its first word, "20.2".
    // "empty" has no value and so is not a parameter.
    write("current.par", "# host parameters\nSF 20.1\nfilter 200kHz\nsf 20.2 MHz\nempty\n");
    TessoraDataLink();
    char value[32] = "unchanged";
    char kind[5] = "";
    EXPECT_NE(0, GetParameter("sf", value, kind));
    EXPECT_STREQ("20.2", value);
    EXPECT_STREQ("num", kind);
    EXPECT_NE(0, GetParameter("FILTER", value, kind));
    EXPECT_STREQ("200kHz", value);
    EXPECT_STREQ("text", kind);
    // Reset so the next checks show that failed lookups leave the buffer untouched.
    strcpy(value, "unchanged");
    EXPECT_EQ(0, GetParameter("empty", value, kind));
    EXPECT_EQ(0, GetParameter("rg", value, kind));
    EXPECT_STREQ("unchanged", value);
}

TEST_F(BrovaTest, LongValuesAreCutToTheSmallestBufferCallersGive)
{
    write("current.par", "filter " + std::string(100, 'f') + "\n");
    TessoraDataLink();
    char value[40];
    // Filling with '#' makes any byte written past the terminator visible.
    memset(value, '#', sizeof value);
    char kind[5];
    EXPECT_NE(0, GetParameter("filter", value, kind));
    // The 40-byte buffer still gets at most 31 characters plus the terminator, the 32 bytes the
    // smallest caller's buffer holds. The eight bytes after them must keep their '#'.
    EXPECT_EQ(std::string(31, 'f'), value);
    EXPECT_EQ(std::string(8, '#'), std::string(value + 32, 8));
}
