// Damaged worksheets and wrong calls: every one gives a defined result and touches no memory
// outside the tables and the caller's buffers. This test is built with AddressSanitizer and
// UndefinedBehaviorSanitizer, so a stray read or write fails it even when the result looks right.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <future>
#include <string>

#include "sheetra_fixture.h"

namespace sheetra_test {
namespace {

using BadInput = SheetraTest;

// A worksheet with every kind of record the reader meets, long labels included.
Biff2Writer full_worksheet()
{
    Biff2Writer w;
    w.bof();
    w.record(0x0000, {0, 0, 3, 0, 0, 0, 10, 0});
    for (uint16_t r = 0; r < 3; ++r)
        w.number(r, 0, r + 0.25).integer(r, 1, static_cast<uint16_t>(r * 3)).number(r, 2, -1.0 * r);
    w.label(0, 3, "NS").label(0, 4, "16").label(2, 3, std::string(255, 'p')).label(2, 4, "");
    w.label(1, 6, "Sample").label(1, 7, std::string(200, 'e'));
    w.label(0, 9, "acquired");
    w.record(0x0024, {0, 2, 0, 16});
    w.eof();
    return w;
}

void expect_nothing_handed_out(const ReadOutcome &o, const std::string &what)
{
    EXPECT_EQ(o.rows, 0) << what;
    EXPECT_EQ(o.parameters, 0) << what;
    EXPECT_EQ(o.environment, 0) << what;
    EXPECT_EQ(o.history, 0) << what;
    EXPECT_EQ(o.a, ReadOutcome::kUnwritten) << what;
    EXPECT_EQ(o.x, ReadOutcome::kUnwritten) << what;
}

TEST_F(BadInput, AFileCutAtAnyByteIsUnreadableAndHandsOutNothing)
{
    const std::vector<uint8_t> whole = full_worksheet().bytes();
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        ReadOutcome o = read_abx(save(part));
        const std::string what = "cut at byte " + std::to_string(cut);
        ASSERT_EQ(o.result, SHEETRA_UNREADABLE) << what;
        expect_nothing_handed_out(o, what);
        ASSERT_EQ(parameter_name(0), "") << what << ": text tables are cleared";
        ASSERT_EQ(environment_value(1), "") << what;
        ASSERT_EQ(history(0), "") << what;
    }
    // The whole file still reads, after all those failures.
    ReadOutcome o = read_abx(save(whole));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.rows, 3);
    EXPECT_EQ(o.parameters, 3);
    EXPECT_EQ(parameter_name(2), std::string(255, 'p'));
    EXPECT_EQ(environment_value(1), std::string(200, 'e'));
}

TEST_F(BadInput, RecordLengthsRunningPastTheEndAreUnreadable)
{
    struct Case {
        const char *what;
        Biff2Writer file;
    };
    std::vector<uint8_t> short_label = Biff2Writer::cell_head(0, 3);
    short_label.push_back(200);  // says 200 characters, holds 3
    short_label.insert(short_label.end(), {'a', 'b', 'c'});
    Case cases[] = {
        {"BOF body", Biff2Writer().record_declaring(0x0009, 60000, {2, 0, 16, 0})},
        {"other record", Biff2Writer().bof().number(0, 0, 1.0).record_declaring(0x0024, 0xffff, {1, 2, 3})},
        {"other record declaring the EOF", Biff2Writer().bof().record_declaring(0x0024, 100, {}).eof()},
        {"label text", Biff2Writer().bof().label(0, 3, "NS").record_declaring(0x0004, 11, short_label)},
        {"EOF body", Biff2Writer().bof().label(0, 3, "NS").record_declaring(0x000A, 8, {0, 0})},
        {"no EOF at all", Biff2Writer().bof().label(0, 3, "NS").number(0, 0, 1.0)},
    };
    for (const Case &c : cases) {
        ReadOutcome o = read_abx(save(c.file));
        EXPECT_EQ(o.result, SHEETRA_UNREADABLE) << c.what;
        expect_nothing_handed_out(o, c.what);
        EXPECT_EQ(parameter_name(0), "") << c.what;
    }
}

TEST_F(BadInput, LabelsAboveTheTableCapacitiesAreIgnored)
{
    Biff2Writer w;
    w.bof();
    for (uint16_t row : std::initializer_list<uint16_t>{513, 600, 65535})
        w.label(row, 3, "N").label(row, 4, "V");
    for (uint16_t row : std::initializer_list<uint16_t>{257, 513, 65535})
        w.label(row, 6, "N").label(row, 7, "V").label(row, 9, "H");
    w.label(512, 3, "last parameter").label(256, 6, "last environment").label(256, 9, "last line");
    w.eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.parameters, 513);
    EXPECT_EQ(o.environment, 257);
    EXPECT_EQ(o.history, 257);
    EXPECT_EQ(parameter_name(512), "last parameter");
    EXPECT_EQ(environment_name(256), "last environment");
    EXPECT_EQ(history(256), "last line");

    // Alone, rows beyond capacity raise no count at all.
    Biff2Writer beyond;
    beyond.bof().label(513, 3, "N").label(257, 6, "N").label(257, 9, "H").eof();
    ReadOutcome b = read_abx(save(beyond));
    ASSERT_EQ(b.result, SHEETRA_OK);
    EXPECT_EQ(b.parameters, 0);
    EXPECT_EQ(b.environment, 0);
    EXPECT_EQ(b.history, 0);
}

TEST_F(BadInput, GetCallsOutsideTheTablesGiveEmptyTexts)
{
    Biff2Writer w;
    w.bof().label(0, 3, "NS").label(0, 4, "16").label(0, 6, "E").label(0, 7, "e").label(0, 9, "H").eof();
    ASSERT_EQ(read_abx(save(w)).result, SHEETRA_OK);
    struct Probe {
        const char *table;
        int32_t index;
    };
    const Probe probes[] = {{"par", -1},   {"par", INT32_MIN}, {"par", 513},       {"par", INT32_MAX},
                            {"env", -1},   {"env", 257},       {"env", INT32_MIN}, {"hist", -1},
                            {"hist", 257}, {"hist", INT32_MAX}};
    for (const Probe &p : probes) {
        // Exactly one byte is written: buffers of one byte are enough.
        char *name = new char[1]{'x'};
        char *value = new char[1]{'y'};
        const std::string table = p.table;
        if (table == "par") Get_NMR_XLS_Par(p.index, name, value);
        if (table == "env") Get_NMR_XLS_Env(p.index, name, value);
        if (table == "hist") Get_NMR_XLS_Hist(p.index, name);
        EXPECT_EQ(name[0], '\0') << p.table << " " << p.index;
        if (table != "hist") {
            EXPECT_EQ(value[0], '\0') << p.table << " " << p.index;
        }
        delete[] name;
        delete[] value;
    }
    // The last entry inside each table is still served.
    EXPECT_EQ(parameter_name(512), "");
    EXPECT_EQ(history(256), "");
    EXPECT_EQ(parameter_name(0), "NS");
}

TEST_F(BadInput, NullArgumentsAndOddPathsDoNotCrash)
{
    EXPECT_EQ(Read_NMR_XLS_ABX(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              SHEETRA_UNREADABLE);
    EXPECT_EQ(read_abx(path("")).result, SHEETRA_UNREADABLE) << "a folder is no worksheet";
    const std::string file = save(Biff2Writer().bof().number(1, 0, 1.0).label(0, 3, "NS").eof());
    EXPECT_EQ(Read_NMR_XLS_ABX(file.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              SHEETRA_OK);
    EXPECT_EQ(parameter_name(0), "NS");
    Get_NMR_XLS_Par(0, nullptr, nullptr);
    Get_NMR_XLS_Env(0, nullptr, nullptr);
    Get_NMR_XLS_Hist(0, nullptr);
}

TEST_F(BadInput, FifosAndDevicesAreUnreadableAndNeverWaitedFor)
{
    // A FIFO without a writer would block a plain open for good. The read runs aside; should it
    // hang, a writer comes and goes to free it, and the test fails.
    const std::string fifo = path("fifo.xls");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, [&] { return read_abx(fifo); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
        ADD_FAILURE() << "reading a FIFO waited for a writer";
    }
    const ReadOutcome o = reading.get();
    EXPECT_EQ(o.result, SHEETRA_UNREADABLE);
    expect_nothing_handed_out(o, "FIFO");

    // /dev/zero would read as endless records of identifier 0 after a BOF-sized start; neither
    // it nor the empty /dev/null is a worksheet file.
    for (const char *device : {"/dev/zero", "/dev/null"}) {
        ASSERT_EQ(read_abx(save(full_worksheet())).result, SHEETRA_OK);
        const ReadOutcome d = read_abx(device);
        EXPECT_EQ(d.result, SHEETRA_UNREADABLE) << device;
        expect_nothing_handed_out(d, device);
        EXPECT_EQ(parameter_name(0), "") << device;
    }

    // A symbolic link to a worksheet is read as the worksheet.
    const std::string link = path("link.xls");
    ASSERT_EQ(symlink(save(full_worksheet()).c_str(), link.c_str()), 0);
    EXPECT_EQ(read_abx(link).result, SHEETRA_OK);
    EXPECT_EQ(parameter_name(0), "NS");
}

TEST_F(BadInput, ReadingStopsAtOneGibibyte)
{
    // Far beyond the largest data worksheet (4.2 MB): a file whose EOF record ends at 1 GiB still
    // reads, one whose EOF record lies beyond reads as cut. The files are sparse and in memory
    // (memfd), so their gigabyte of zeros, read as empty records, costs neither disk nor RAM.
    constexpr uint64_t kLimit = uint64_t{1} << 30;
    const std::vector<uint8_t> head = Biff2Writer().bof().number(0, 0, 1.5).bytes();
    const std::vector<uint8_t> tail = Biff2Writer().integer(7, 1, 25).eof().bytes();
    const auto read_sparse = [&](uint64_t size) {
        EXPECT_EQ((size - head.size() - tail.size()) % 4, 0u) << "the zeros must be whole records";
        const int fd = memfd_create("sparse-worksheet", MFD_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        EXPECT_EQ(pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())),
                  static_cast<ssize_t>(tail.size()));
        const ReadOutcome o = read_abx("/proc/self/fd/" + std::to_string(fd));
        close(fd);
        return o;
    };
    const ReadOutcome at = read_sparse(kLimit);
    ASSERT_EQ(at.result, SHEETRA_OK);
    EXPECT_EQ(at.rows, 8);
    EXPECT_EQ(at.a[0], 1.5);
    EXPECT_EQ(at.b[7], 25.0);

    const ReadOutcome beyond = read_sparse(kLimit + 4);
    EXPECT_EQ(beyond.result, SHEETRA_UNREADABLE);
    expect_nothing_handed_out(beyond, "beyond 1 GiB");
}

TEST_F(BadInput, GarbageAfterAValidBofNeverEscapesTheTables)
{
    // A deterministic scramble of the full worksheet's body: every result is 0 or 2 and every
    // count stays within its table.
    const std::vector<uint8_t> whole = full_worksheet().bytes();
    uint32_t state = 12345;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = whole;
        for (int k = 0; k < 6; ++k) {
            state = state * 1664525u + 1013904223u;
            size_t at = 8 + (state >> 8) % (bytes.size() - 8);
            bytes[at] = static_cast<uint8_t>(state >> 24);
        }
        ReadOutcome o = read_abx(save(bytes));
        ASSERT_TRUE(o.result == SHEETRA_OK || o.result == SHEETRA_UNREADABLE) << round;
        ASSERT_LE(o.rows, 65536);
        ASSERT_LE(o.parameters, SHEETRA_PARAMETER_ROWS);
        ASSERT_LE(o.environment, SHEETRA_ENVIRONMENT_ROWS);
        ASSERT_LE(o.history, SHEETRA_HISTORY_ROWS);
        for (int32_t r = 0; r < o.parameters; ++r) parameter_name(r);
    }
}

}  // namespace
}  // namespace sheetra_test
