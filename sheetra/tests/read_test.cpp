// Reading well-formed worksheets through the exports: result codes, counts, array addresses,
// numbers bit for bit, texts whole, and the rules of what a later read keeps and clears.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "sheetra_fixture.h"

namespace sheetra_test {
namespace {

using Reading = SheetraTest;

TEST_F(Reading, OnlyBofAndEofGivesZeroCountsAndTheArrayAddresses)
{
    const std::string file = save(Biff2Writer().bof().eof());
    ReadOutcome abx = read_abx(file);
    EXPECT_EQ(abx.result, SHEETRA_OK);
    EXPECT_EQ(abx.rows, 0);
    EXPECT_EQ(abx.parameters, 0);
    EXPECT_EQ(abx.environment, 0);
    EXPECT_EQ(abx.history, 0);
    // ASSERT rather than EXPECT, since the a[0] read below would go through the sentinel if no
    // address had been written.
    ASSERT_NE(abx.a, ReadOutcome::kUnwritten);
    EXPECT_NE(abx.a, abx.b);
    EXPECT_NE(abx.b, abx.x);
    EXPECT_NE(abx.a, abx.x);
    EXPECT_EQ(abx.a[0], 0.0) << "the arrays are zero before any number was read";

    // The addresses never change, and Read_NMR_XLS hands out the same first two.
    ReadOutcome ab = read_ab(file);
    EXPECT_EQ(ab.result, SHEETRA_OK);
    EXPECT_EQ(ab.a, abx.a);
    EXPECT_EQ(ab.b, abx.b);
    // x stays kUnwritten because read_ab hands out a and b only.
    EXPECT_EQ(ab.x, ReadOutcome::kUnwritten);
    EXPECT_EQ(read_abx(file).x, abx.x);
}

TEST_F(Reading, ATypicalDataSetFillsEveryTable)
{
    Biff2Writer w;
    w.bof();
    for (uint16_t r = 0; r < 5; ++r) {
        w.number(r, 0, r + 0.5).number(r, 1, -r * 2.0).number(r, 2, r * 100.0);
    }
    w.label(0, 3, "NS").label(0, 4, "16").label(1, 3, "P90").label(1, 4, "4.5");
    w.label(0, 6, "Sample").label(0, 7, "water");
    w.label(0, 9, "acquired").label(1, 9, "phased");
    w.eof();
    const std::string file = save(w);

    // Both entry points must give the same counts and texts; x is checked once, after the loop,
    // since only read_abx yields it.
    for (auto read : {read_abx, read_ab}) {
        ReadOutcome o = read(file);
        ASSERT_EQ(o.result, SHEETRA_OK);
        EXPECT_EQ(o.rows, 5);
        EXPECT_EQ(o.parameters, 2);
        EXPECT_EQ(o.environment, 1);
        EXPECT_EQ(o.history, 2);
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(o.a[r], r + 0.5);
            EXPECT_EQ(o.b[r], -r * 2.0);
        }
        EXPECT_EQ(parameter_name(1), "P90");
        EXPECT_EQ(parameter_value(1), "4.5");
        EXPECT_EQ(environment_name(0), "Sample");
        EXPECT_EQ(environment_value(0), "water");
        EXPECT_EQ(history(1), "phased");
    }
    ReadOutcome o = read_abx(file);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(o.x[r], r * 100.0);
}

TEST_F(Reading, LaterBiffVersionsAndOtherFilesAreNotBiff2)
{
    // A good read first, so that the tables have something to lose.
    const std::string good = save(Biff2Writer().bof().number(0, 0, 42.0).label(0, 3, "NS").eof(), "good.xls");
    ASSERT_EQ(read_abx(good).result, SHEETRA_OK);

    // Identifiers 0x0209, 0x0409 and 0x0809 differ from the BIFF2 BOF's 0x0009, an EOF first has
    // 0x000A, and the text's first bytes form no BOF either. Each gives SHEETRA_NOT_BIFF2, not
    // SHEETRA_UNREADABLE.
    const std::vector<std::vector<uint8_t>> not_biff2 = {
        Biff2Writer().bof(0x0209).eof().bytes(),  // BIFF3
        Biff2Writer().bof(0x0409).eof().bytes(),  // BIFF4
        Biff2Writer().bof(0x0809).eof().bytes(),  // BIFF5 and later
        Biff2Writer().eof().bytes(),              // an EOF first
        {'I', 'D', ';', 'P', '\n'},               // some text file
    };
    for (const auto &bytes : not_biff2) {
        ReadOutcome o = read_abx(save(bytes, "other.xls"));
        EXPECT_EQ(o.result, SHEETRA_NOT_BIFF2);
        EXPECT_EQ(o.rows, 0);
        EXPECT_EQ(o.parameters, 0);
        EXPECT_EQ(o.environment, 0);
        EXPECT_EQ(o.history, 0);
        // The pointers stay unwritten, while the arrays keep the good read's 42.0 in row 0, as the
        // check after the loop shows.
        EXPECT_EQ(o.a, ReadOutcome::kUnwritten);
        EXPECT_EQ(o.x, ReadOutcome::kUnwritten);
        EXPECT_EQ(parameter_name(0), "") << "the text tables are cleared before the open";
    }
    // The number arrays are untouched by a failed read.
    EXPECT_EQ(read_abx(save(Biff2Writer().bof().eof(), "empty.xls")).a[0], 42.0);
}

TEST_F(Reading, AMissingPathAfterAGoodReadClearsTheTables)
{
    Biff2Writer w;
    w.bof().number(0, 0, 1.5).label(0, 3, "NS").label(0, 4, "16").label(0, 6, "T").label(0, 9, "h").eof();
    ASSERT_EQ(read_abx(save(w)).result, SHEETRA_OK);
    ASSERT_EQ(parameter_name(0), "NS");

    // Three ways to fail the open: no such file, an empty path and the fixture's folder.
    for (const std::string &missing : {path("no-such-file.xls"), std::string(""), path("")}) {
        ReadOutcome o = read_abx(missing);
        EXPECT_EQ(o.result, SHEETRA_UNREADABLE) << missing;
        EXPECT_EQ(o.rows, 0);
        EXPECT_EQ(o.parameters, 0);
        EXPECT_EQ(o.environment, 0);
        EXPECT_EQ(o.history, 0);
        EXPECT_EQ(o.a, ReadOutcome::kUnwritten);
        // Each failure empties the texts the good read filled, values included.
        EXPECT_EQ(parameter_name(0), "");
        EXPECT_EQ(parameter_value(0), "");
        EXPECT_EQ(environment_name(0), "");
        EXPECT_EQ(history(0), "");
    }
    // Shorter than one record header: also unreadable.
    for (const std::vector<uint8_t> &bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x09, 0x00, 0x04}})
        EXPECT_EQ(read_abx(save(bytes, "short.xls")).result, SHEETRA_UNREADABLE);

    // An empty file writes no number, so row 0 still holding 1.5 shows that no failed or short
    // read touched the arrays.
    ReadOutcome later = read_abx(save(Biff2Writer().bof().eof()));
    ASSERT_EQ(later.result, SHEETRA_OK);
    EXPECT_EQ(later.a[0], 1.5) << "the arrays keep the earlier file's values";
}

TEST_F(Reading, IntegerCellsConvertExactly)
{
    Biff2Writer w;
    // INTEGER values are unsigned 16-bit, so 65535 and 32768 must read as positive, not as -1 and
    // -32768.
    w.bof().integer(0, 0, 65535).integer(0, 1, 0).integer(0, 2, 1).integer(1, 0, 32768).eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.rows, 2);
    EXPECT_EQ(o.a[0], 65535.0);
    EXPECT_EQ(o.b[0], 0.0);
    EXPECT_EQ(o.x[0], 1.0);
    EXPECT_EQ(o.a[1], 32768.0);
}

TEST_F(Reading, NumberCellsAreKeptBitForBit)
{
    const uint64_t patterns[] = {
        0x8000000000000000ULL,  // negative zero
        0x7ff0000000000000ULL,  // +infinity
        0xfff0000000000000ULL,  // -infinity
        0x7ff8000000000000ULL,  // the default quiet NaN
        0x7ff80000deadbeefULL,  // quiet NaN with a payload
        0xfff4000000000001ULL,  // negative signalling NaN with a payload
        0x7ff0000000000001ULL,  // signalling NaN, smallest payload
        0x0000000000000001ULL,  // smallest subnormal
        0x7fefffffffffffffULL,  // largest finite
        0x3fb999999999999aULL,  // 0.1
    };
    Biff2Writer w;
    w.bof();
    uint16_t row = 0;
    for (uint64_t p : patterns) {
        for (uint16_t c = 0; c < 3; ++c) w.number_bits(row, c, p);
        ++row;
    }
    w.eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    ASSERT_EQ(o.rows, static_cast<int32_t>(std::size(patterns)));
    for (size_t r = 0; r < std::size(patterns); ++r) {
        // NaNs never compare equal and -0.0 equals 0.0, so bit patterns are compared, not values.
        EXPECT_EQ(bits_of(o.a[r]), patterns[r]) << "row " << r;
        EXPECT_EQ(bits_of(o.b[r]), patterns[r]) << "row " << r;
        EXPECT_EQ(bits_of(o.x[r]), patterns[r]) << "row " << r;
    }
}

TEST_F(Reading, NumberCellsOutsideTheDataColumnsCountRowsOnly)
{
    // The first read puts 7.0 in row 900 of column A, so a column-5 value wrongly stored there
    // would replace it.
    ReadOutcome first = read_abx(save(Biff2Writer().bof().number(900, 0, 7.0).eof()));
    ASSERT_EQ(first.result, SHEETRA_OK);

    Biff2Writer w;
    // A number in column 5, an integer in column 3 and a number in column 255 store nothing, yet
    // their highest row, 950, still sets the row count to 951.
    w.bof().number(900, 5, 3.25).integer(950, 3, 9).number(10, 255, 1.0).eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.rows, 951);
    EXPECT_EQ(o.parameters, 0) << "a number in a label column is no parameter";
    EXPECT_EQ(o.a[900], 7.0) << "no array receives a column-5 value";
    EXPECT_EQ(o.b[900], 0.0);
    EXPECT_EQ(o.x[900], 0.0);
    EXPECT_EQ(parameter_name(950), "");
}

TEST_F(Reading, LabelsOutsideTheTextColumnsAreIgnored)
{
    Biff2Writer w;
    w.bof();
    // Labels in any column but 3, 4, 6, 7 and 9 are passed over, the data columns 0 to 2 included.
    for (uint16_t c : std::initializer_list<uint16_t>{0, 1, 2, 5, 8, 10, 255}) w.label(40, c, "ignored");
    // Only name columns 3, 6 and 9 set counts: name row 1 gives 2 parameters, row 3 gives 4
    // environment entries, row 5 gives 6 history lines, and value rows 2 and 4 raise nothing.
    w.label(1, 3, "P90").label(2, 4, "v").label(3, 6, "E").label(4, 7, "w").label(5, 9, "H");
    w.eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.rows, 0) << "labels never count as data rows";
    EXPECT_EQ(o.parameters, 2);
    EXPECT_EQ(o.environment, 4);
    EXPECT_EQ(o.history, 6);
    EXPECT_EQ(parameter_name(40), "");
    EXPECT_EQ(environment_value(4), "w");
}

TEST_F(Reading, AShorterFileAfterALongerOneKeepsTheLaterRowsOfTheArrays)
{
    Biff2Writer longer, shorter;
    longer.bof();
    shorter.bof();
    for (uint16_t r = 0; r < 20; ++r)
        longer.number(r, 0, 100.0 + r).number(r, 1, 200.0 + r).number(r, 2, 300.0 + r);
    for (uint16_t r = 0; r < 10; ++r)
        shorter.number(r, 0, -1.0 * r).number(r, 1, -2.0 * r).number(r, 2, -3.0 * r);
    longer.label(0, 3, "A").label(1, 3, "B").label(2, 3, "C").eof();
    shorter.label(0, 3, "Z").eof();

    // The longer file fills rows 0 to 19 and three parameters; the shorter one then writes only
    // rows 0 to 9.
    ASSERT_EQ(read_abx(save(longer, "long.xls")).result, SHEETRA_OK);
    ReadOutcome o = read_ab(save(shorter, "short.xls"));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.rows, 10);
    EXPECT_EQ(o.parameters, 1);
    EXPECT_EQ(parameter_name(1), "") << "text tables are cleared at the start of every read";
    for (int r = 0; r < 10; ++r) EXPECT_EQ(o.b[r], -2.0 * r);
    // Rows 10 to 19 remain from the longer file although the count is 10, because reads never
    // clear the arrays.
    for (int r = 10; r < 20; ++r) {
        EXPECT_EQ(o.a[r], 100.0 + r);
        EXPECT_EQ(o.b[r], 200.0 + r);
    }
    // Column X, row 15, keeps the longer file's 300 + 15.
    EXPECT_EQ(read_abx(path("short.xls")).x[15], 315.0);
}

TEST_F(Reading, ALabelOf255CharactersIsReturnedWholeWithItsZeroByte)
{
    std::string longest;
    // The bytes run from 0x20 to 0xfe and are never zero, so std::string(name, 255) compares all
    // 255 and the zero at 255 can only be the terminator.
    for (int i = 0; i < 255; ++i) longest += static_cast<char>(0x20 + (i * 7) % 0xdf);
    Biff2Writer w;
    w.bof()
        .label(3, 3, longest)
        .label(3, 4, longest)
        .label(256, 6, longest)
        .label(256, 7, longest)
        .label(256, 9, longest)
        .label(0, 9, "")
        .eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    // Highest parameter name row 3 gives 4; row 256 gives 257 in both other tables.
    EXPECT_EQ(o.parameters, 4);
    EXPECT_EQ(o.environment, 257);
    EXPECT_EQ(o.history, 257);

    // Exactly 256 bytes are written; the caller's byte after them stays as it was.
    auto check = [&](auto get, const char *what) {
        char name[300], value[300];
        std::memset(name, 0x7e, sizeof name);
        std::memset(value, 0x7e, sizeof value);
        get(name, value);
        EXPECT_EQ(std::string(name, 255), longest) << what;
        EXPECT_EQ(name[255], '\0') << what;
        EXPECT_EQ(name[256], 0x7e) << what;
        EXPECT_EQ(std::string(value, 255), longest) << what;
        EXPECT_EQ(value[255], '\0') << what;
        EXPECT_EQ(value[256], 0x7e) << what;
    };
    check([](char *n, char *v) { Get_NMR_XLS_Par(3, n, v); }, "parameter");
    check([](char *n, char *v) { Get_NMR_XLS_Env(256, n, v); }, "environment");
    check(
        [](char *n, char *v) {
            // The history export takes one buffer, so it is called into both to reuse the
            // two-buffer check.
            Get_NMR_XLS_Hist(256, n);
            Get_NMR_XLS_Hist(256, v);
        },
        "history");

    // An empty label writes the zero byte alone.
    char line[4] = {'x', 'y', 'z', 'w'};
    Get_NMR_XLS_Hist(0, line);
    EXPECT_EQ(line[0], '\0');
    EXPECT_EQ(line[1], 'y');
}

// Every label length, each byte different from its neighbours, so that a copy that drops, repeats
// or shifts a byte at any length shows.
TEST_F(Reading, LabelsOfEveryLengthAreReturnedWhole)
{
    const auto text_of_length = [](int n) {
        std::string text;
        // The bytes run from 0x21 to 0x7a, never zero. A step of 7 modulo 90 never repeats a
        // neighbour, and the start depends on n. For n = 3 the values are 93 % 90 = 3, then 10 and
        // 17, giving 0x24, 0x2b and 0x32.
        for (int i = 0; i < n; ++i) text += static_cast<char>(0x21 + (n * 31 + i * 7) % 90);
        return text;
    };
    Biff2Writer w;
    w.bof();
    // Row r holds a label of length r, 0 to 255, so history row 0 is the empty text and the count
    // is 256.
    for (uint16_t r = 0; r < 256; ++r) w.label(r, 9, text_of_length(r));
    ReadOutcome o = read_abx(save(w.eof()));
    ASSERT_EQ(o.result, SHEETRA_OK);
    ASSERT_EQ(o.history, 256);
    for (int32_t r = 0; r < 256; ++r) {
        char line[300];
        std::memset(line, 0x7e, sizeof line);
        Get_NMR_XLS_Hist(r, line);
        // std::string(line) stops at the first zero, which must be the terminator at r since the
        // text holds none, and line[r + 1] still being 0x7e shows exactly r + 1 bytes were
        // written.
        EXPECT_EQ(std::string(line), text_of_length(r)) << "length " << r;
        EXPECT_EQ(line[r + 1], 0x7e) << "length " << r;
    }
}

TEST_F(Reading, LabelBytesAreKeptWithoutConversion)
{
    const std::string eight_bit = "\xb5s \xe9t\xe9\t\x01\x7f\xff";
    ReadOutcome o = read_abx(save(Biff2Writer().bof().label(0, 3, eight_bit).eof()));
    ASSERT_EQ(o.result, SHEETRA_OK);
    // Control and high bytes must come back byte for byte, with no character set conversion.
    EXPECT_EQ(parameter_name(0), eight_bit);
}

TEST_F(Reading, GapsInParameterRowsReadAsEmptyEntries)
{
    Biff2Writer w;
    // Row 5 is written before row 0 and rows 1 to 4 never, so the count is 6, and the gap rows
    // read empty because each read starts from cleared tables.
    w.bof().label(5, 3, "TE").label(5, 4, "100").label(0, 3, "NS").label(0, 4, "16").eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.parameters, 6);
    for (int32_t r = 1; r <= 4; ++r) {
        EXPECT_EQ(parameter_name(r), "") << r;
        EXPECT_EQ(parameter_value(r), "") << r;
    }
    EXPECT_EQ(parameter_name(5), "TE");
    EXPECT_EQ(parameter_value(0), "16");
}

TEST_F(Reading, ValueRowsAboveTheHighestNameRowRaiseNoCount)
{
    Biff2Writer w;
    w.bof()
        .label(1, 3, "NS")
        .label(1, 4, "16")
        .label(7, 4, "orphan")
        .label(2, 6, "T")
        .label(9, 7, "orphan")
        .eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    // Name row 1 gives 2 parameters and name row 2 gives 3 environment entries; value rows 7 and 9
    // lie above them and raise neither count.
    EXPECT_EQ(o.parameters, 2);
    EXPECT_EQ(o.environment, 3);
    EXPECT_EQ(parameter_value(7), "orphan") << "the value is kept in its row all the same";
}

TEST_F(Reading, LaterCellsReplaceEarlierOnesAndOrderDoesNotMatter)
{
    Biff2Writer w;
    w.bof()
        .label(0, 3, "first")
        .label(0, 3, "second")
        .label(2, 9, "h2")
        .label(0, 9, "h0")
        .number(5, 0, 1.0)
        .number(5, 0, 2.0)
        .integer(1, 1, 3)
        .number(1, 1, 4.5)
        .eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    // Of two labels in one cell, the later wins.
    EXPECT_EQ(parameter_name(0), "second");
    // History row 2 came first, yet row 0 is not lost and the count is 3.
    EXPECT_EQ(o.history, 3);
    EXPECT_EQ(history(0), "h0");
    EXPECT_EQ(o.a[5], 2.0);
    // An INTEGER then a NUMBER in one cell: the later NUMBER wins, so both kinds write the same
    // slot.
    EXPECT_EQ(o.b[1], 4.5);
    EXPECT_EQ(o.rows, 6);
}

TEST_F(Reading, OtherRecordsAreSkippedByTheirLength)
{
    // Bodies of other records hold bytes that would read as cells if the reader looked inside.
    std::vector<uint8_t> disguised = {0x03, 0x00, 0x0f, 0x00};
    std::vector<uint8_t> cell = Biff2Writer::cell_head(0, 0);
    disguised.insert(disguised.end(), cell.begin(), cell.end());
    disguised.insert(disguised.end(), 8, 0x41);
    Biff2Writer w;
    w.bof();
    w.record(0x0000, {0, 0, 4, 0, 0, 0, 3, 0});  // DIMENSIONS
    w.record(0x0024, disguised);                 // COLWIDTH
    w.number(0, 0, 1.0);
    // This copy follows the real NUMBER for row 0, so a reader that looked inside would change
    // a[0] from 1.0.
    w.record(0x0006, disguised);                // FORMULA, not evaluated
    w.record(0x001E, {4, 'G', 'e', 'n', 'l'});  // FORMAT
    w.record(0x0009, {2, 0, 0x10, 0});          // a second BOF is just another record
    w.record(0x1234, std::vector<uint8_t>(3000, 0x09));
    w.record(0x0042, {});  // an empty body
    w.label(0, 3, "NS");
    w.eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.rows, 1);
    EXPECT_EQ(o.a[0], 1.0);
    EXPECT_EQ(o.parameters, 1);
}

TEST_F(Reading, CellRecordsAreReadAtTheirFixedSizeWhateverTheirLengthField)
{
    // Bodies of their true sizes, 15, 9 and 10 bytes, sit under length fields of 0, 200 and 1.
    // Each cell is taken by its kind's own layout, so the next header is found right after the
    // body.
    std::vector<uint8_t> number = Biff2Writer::cell_head(2, 1);
    const double v = 6.5;
    uint64_t b = bits_of(v);
    for (int i = 0; i < 8; ++i) number.push_back(static_cast<uint8_t>(b >> (8 * i)));
    std::vector<uint8_t> integer = Biff2Writer::cell_head(3, 0);
    integer.push_back(9);
    integer.push_back(0);
    std::vector<uint8_t> label = Biff2Writer::cell_head(0, 3);
    label.push_back(2);
    label.push_back('N');
    label.push_back('S');
    Biff2Writer w;
    w.bof()
        .record_declaring(0x0003, 0, number)
        .record_declaring(0x0002, 200, integer)
        .record_declaring(0x0004, 1, label)
        .eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.b[2], 6.5);
    EXPECT_EQ(o.a[3], 9.0);
    EXPECT_EQ(parameter_name(0), "NS");
    EXPECT_EQ(o.rows, 4);
}

TEST_F(Reading, NothingAfterTheEofRecordIsRead)
{
    Biff2Writer w;
    w.bof().number(0, 0, 1.0).label(0, 3, "NS").eof();
    w.number(0, 0, 2.0).number(50, 1, 3.0).label(0, 3, "late").label(9, 9, "late");
    // This record claims 65535 bytes and holds one, yet the file reads whole because reading stops
    // at the EOF.
    w.raw({0x03, 0x00, 0xff, 0xff, 0x01});  // and a cut record
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.rows, 1);
    EXPECT_EQ(o.a[0], 1.0);
    // Row 50 of column B would hold 3.0 had the late cells been read.
    EXPECT_EQ(o.b[50], 0.0);
    EXPECT_EQ(o.parameters, 1);
    EXPECT_EQ(parameter_name(0), "NS");
    // The late label at history row 9 is not counted.
    EXPECT_EQ(o.history, 0);
}

TEST_F(Reading, TheHighestRowsOfTheArraysAreReachable)
{
    Biff2Writer w;
    // Row 65535 is the highest a 16-bit row field holds, and its count of 65536 still fits the
    // int32 outputs.
    w.bof().number(65535, 0, 1.0).integer(65535, 1, 2).number(65535, 2, 3.0).eof();
    ReadOutcome o = read_abx(save(w));
    ASSERT_EQ(o.result, SHEETRA_OK);
    EXPECT_EQ(o.rows, 65536);
    EXPECT_EQ(o.a[65535], 1.0);
    EXPECT_EQ(o.b[65535], 2.0);
    EXPECT_EQ(o.x[65535], 3.0);
}

TEST_F(Reading, RecordsReadTheSameWhereverABlockOfTheFileEnds)
{
    // The library reads a file in blocks. A repeating group of 78 bytes (NUMBER, INTEGER,
    // LABEL, another record) is shifted by a leading record of 0 to 77 more bytes, so that in a
    // file of 210 KB every byte of every record kind, header included, falls on each block's end.
    constexpr uint32_t kGroups = 2700;
    // "line " and 15 digits make 20 characters; the 21st byte holds the zero.
    const auto line = [](uint32_t g) {
        char text[21];
        std::snprintf(text, sizeof text, "line %015u", static_cast<unsigned>(g));
        return std::string(text);
    };
    for (size_t shift = 0; shift < 78; ++shift) {
        Biff2Writer w;
        // The leading record takes 4 + shift bytes. The NUMBER (4 + 15), INTEGER (4 + 9), LABEL (4
        // + 28) and this record (4 + 10) make the 78, so across the 78 shifts each byte offset of
        // a group meets each block end.
        w.bof().record(0x0024, std::vector<uint8_t>(shift, 0x03));
        for (uint32_t g = 0; g < kGroups; ++g) {
            const auto row = static_cast<uint16_t>(g);
            // row % 257 sends the history labels round rows 0 to 256 again and again, so each
            // history row is replaced about ten times.
            w.number(row, 0, g + 0.25).integer(row, 1, row).label(row % 257, 9, line(g));
            w.record(0x0024, {3, 0, 15, 0, 2, 0, 9, 0, 4, 0});
        }
        w.eof();
        const std::string what = "shift " + std::to_string(shift);
        ReadOutcome o = read_abx(save(w));
        ASSERT_EQ(o.result, SHEETRA_OK) << what;
        ASSERT_EQ(o.rows, static_cast<int32_t>(kGroups)) << what;
        ASSERT_EQ(o.history, 257) << what;
        for (uint32_t g = 0; g < kGroups; ++g) {
            ASSERT_EQ(o.a[g], g + 0.25) << what << ", row " << g;
            // The INTEGER cells hold the row itself, below 65536, so column B equals g exactly.
            ASSERT_EQ(o.b[g], g) << what << ", row " << g;
        }
        for (uint32_t r = 0; r < 257; ++r) {
            // Group g lands in row g % 257, so the last group at or below 2699 is r plus the
            // largest multiple of 257 that fits: r = 0 gives 2570, and r = 256 gives 256 + 9 × 257
            // = 2569.
            const uint32_t last = r + (kGroups - 1 - r) / 257 * 257;  // the last group of that row
            ASSERT_EQ(history(static_cast<int32_t>(r)), line(last)) << what << ", row " << r;
        }
    }
}

}  // namespace
}  // namespace sheetra_test
