// Damaged worksheets and wrong calls: every one gives a defined result and touches no memory
// outside the tables and the caller's buffers. This test is built with AddressSanitizer and
// UndefinedBehaviorSanitizer, so a stray read or write fails it even when the result looks right.
#include <algorithm>
#include <climits>
#include <string>

#include "sheetra_fixture.h"

namespace sheetra_test {
namespace {

using BadInput = SheetraTest;

// A worksheet with every kind of record the reader meets, long labels included.
Biff2Writer full_worksheet()
{
    // Counts it yields: 3 rows (number rows 0 to 2), 3 parameters (name rows 0 and 2), 2
    // environment entries (name row 1) and 1 history line. It includes a 255-character name, an
    // empty value and a 200-character environment value.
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

// After a failed read every count must be zero and the pointers still equal
// ReadOutcome::kUnwritten, so the failure wrote none of them.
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
    // The cut runs from 0, an empty file, to one byte short of the whole, so it falls inside the
    // BOF, every header and body, and the EOF. Even a cut inside the BOF gives SHEETRA_UNREADABLE,
    // not SHEETRA_NOT_BIFF2.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        ReadOutcome o = read_abx(save(part));
        const std::string what = "cut at byte " + std::to_string(cut);
        ASSERT_EQ(o.result, SHEETRA_UNREADABLE) << what;
        expect_nothing_handed_out(o, what);
        // A prefix may already hold the first labels, so an empty entry 0 shows that a failed read
        // leaves none of the texts it met.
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
    // The record's length field, 11, matches the 11 bytes present; only the label's own length
    // byte runs past the file's end.
    std::vector<uint8_t> short_label = Biff2Writer::cell_head(0, 3);
    short_label.push_back(200);  // says 200 characters, holds 3
    short_label.insert(short_label.end(), {'a', 'b', 'c'});
    // Each case declares more bytes than the file holds, or never reaches an EOF. A 100-byte
    // record with an empty body swallows the EOF written after it, so that file ends inside the
    // record.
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
    // Row 512 is the last row the parameter table takes and row 256 the last of the other two, as
    // the expected counts of 513 and 257 show; higher rows are passed over.
    Biff2Writer w;
    w.bof();
    for (uint16_t row : {513, 600, 65535}) w.label(row, 3, "N").label(row, 4, "V");
    for (uint16_t row : {257, 513, 65535}) w.label(row, 6, "N").label(row, 7, "V").label(row, 9, "H");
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
    // Indices just past each end and at both int32 limits, where an index check that goes wrong on
    // sign or size would show.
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
    // A null path reads as unreadable, and the null out pointers are never written through, or the
    // test would crash.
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

TEST_F(BadInput, GarbageAfterAValidBofNeverEscapesTheTables)
{
    // A deterministic scramble of the full worksheet's body: every result is 0 or 2 and every
    // count stays within its table.
    const std::vector<uint8_t> whole = full_worksheet().bytes();
    // A linear congruential generator with a fixed seed, so every run builds the same 300 files
    // and a failing round can be replayed by its number.
    uint32_t state = 12345;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = whole;
        for (int k = 0; k < 6; ++k) {
            state = state * 1664525u + 1013904223u;
            // Offsets from 8 on spare the BOF's 4-byte header and 4-byte body, so every file still
            // opens as BIFF2 and SHEETRA_NOT_BIFF2 cannot appear. The bits above the low 8 pick
            // the offset and the top byte gives the new value.
            size_t at = 8 + (state >> 8) % (bytes.size() - 8);
            bytes[at] = static_cast<uint8_t>(state >> 24);
        }
        ReadOutcome o = read_abx(save(bytes));
        ASSERT_TRUE(o.result == SHEETRA_OK || o.result == SHEETRA_UNREADABLE) << round;
        // Row fields hold 16 bits, so there are at most 65536 rows whatever the bytes say.
        ASSERT_LE(o.rows, 65536);
        ASSERT_LE(o.parameters, SHEETRA_PARAMETER_ROWS);
        ASSERT_LE(o.environment, SHEETRA_ENVIRONMENT_ROWS);
        ASSERT_LE(o.history, SHEETRA_HISTORY_ROWS);
        // Reading every counted entry lets the sanitizers check each copy of a scrambled label.
        for (int32_t r = 0; r < o.parameters; ++r) parameter_name(r);
    }
}

}  // namespace
}  // namespace sheetra_test
