/* Reading the frame of compiled program files: image and table blocks, and the one-line errors
 * for files that are cut, too short or hold nonsense words, found on loading or on the first pass
 * of the scan loop. */
#include "binfile/program.h"
#include "binfile/scan_machine.h"
#include "sample_programs.h"
#include "word_edits.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

using namespace binfile;
using namespace binfile_test;

namespace {

// The error text of loading bytes and running the first pass of their scan loop, or "" when
// both succeed.
std::string load_error(const std::vector<uint8_t> &bytes)
{
    // Only FormatError is caught. Any other exception, such as RunLimitError, escapes and fails
    // the test.
    try {
        const Program program = load_program(bytes);
        ScanObserver nobody;
        // Running one pass reaches the errors that only appear while walking the loop, such as bad
        // jumps and playback outside the table.
        ScanMachine(program).run(1, nobody);
    } catch (const FormatError &error) {
        return error.what();
    }
    return "";
}

// Words 4004 and 4005 set to the dwell time, an IEEE double, low word first.
void put_dwell(std::vector<uint8_t> &bytes, double dwell_us)
{
    // memcpy takes the raw bit pattern of the double; the low 32 bits go to word 4004 and the high
    // 32 bits to word 4005.
    uint64_t bits;
    std::memcpy(&bits, &dwell_us, sizeof bits);
    put_word(bytes, 4004, static_cast<uint32_t>(bits));
    put_word(bytes, 4005, static_cast<uint32_t>(bits >> 32));
}

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(CompiledFile, ProgramWithoutTableIsTheImageAlone)
{
    // With an empty table the file is exactly the 16384-byte image of 4096 four-byte words.
    const auto bytes = fid_like().bytes();
    ASSERT_EQ(bytes.size(), 16384u);
    const CompiledFile file = parse_compiled_file(bytes);
    EXPECT_TRUE(file.table.empty());
    // Word 3072 holds the format marker that the BadWords cases spoil.
    EXPECT_EQ(file.at(3072), 0x10061504u);
    EXPECT_EQ(file.size_bytes, 16384u);
}

TEST(CompiledFile, TableBlocksCarryTheTableMemory)
{
    // 6000 words: blocks for indexes 0, 2046 and 4092, the last with 1908 words and 138 zeros.
    ProgramBuilder b = fid_like();
    for (int i = 0; i < 6000; ++i) b.table().push_back(i * 7 - 20000);
    const auto bytes = b.bytes();
    ASSERT_EQ(bytes.size(), 16384u + 3 * 8192u);
    // A block is 8192 bytes, or 2048 words: tag 3, its first table index, then 2046 table words.
    // Word 1 of the third block therefore holds 2 * 2046 = 4092.
    EXPECT_EQ(get_word(bytes, 4096 + 2048 * 2 + 1), 4092u);
    const Program program = load_program(bytes);
    ASSERT_EQ(program.file.table.size(), 6000u);
    // These indexes sit on both sides of each block boundary.
    for (int i : {0, 2045, 2046, 4091, 4092, 5999})
        EXPECT_EQ(program.file.table[static_cast<std::size_t>(i)], i * 7 - 20000) << "table index " << i;
    EXPECT_EQ(program.header.table_words, 6000);
    EXPECT_EQ(program.file.table_blocks(), 3u);
}

TEST(CompiledFile, ExactlyOneBlockFor2046Words)
{
    ProgramBuilder b = fid_like();
    // 2046 words fill exactly one block, so no second, partial block is written.
    b.table().assign(2046, 5);
    EXPECT_EQ(b.bytes().size(), 16384u + 8192u);
    EXPECT_EQ(load_error(b.bytes()), "");
}

TEST(CompiledFile, EveryCutOfAValidFileIsRefused)
{
    const auto whole = gradient_like().bytes();
    ASSERT_GT(whole.size(), 16384u);
    ASSERT_EQ(load_error(whole), "");
    // Every prefix, from 0 bytes up to one byte short, must give a nonempty error on a single
    // line.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const std::string error = load_error(cut);
        ASSERT_FALSE(error.empty()) << "a file cut to " << size << " bytes was accepted";
        ASSERT_EQ(error.find('\n'), std::string::npos) << error;
    }
    EXPECT_EQ(load_error({}),
              "too short: 0 bytes, but a compiled program holds at least the 16384-byte image");
    // Dropping the last 8192 bytes removes the only table block of the gradient sample, whose 390
    // words need one.
    const std::vector<uint8_t> one_block_short(whole.begin(), whole.end() - 8192);
    EXPECT_NE(load_error(one_block_short)
                  .find("cut: the table memory of 390 words (word 4000) needs 1 table blocks, "
                        "but the file holds 0"),
              std::string::npos);
}

TEST(CompiledFile, AnyFiniteDwellAboveZeroIsRead)
{
    // From the smallest double above 0 to the largest: 10 s is the dwell of the narrowest
    // spectral width a program acquires with (0.1 Hz).
    for (double dwell_us :
         {std::numeric_limits<double>::denorm_min(), 1e-3, 10.0, 1e7, std::numeric_limits<double>::max()}) {
        std::vector<uint8_t> bytes = fid_like().bytes();
        put_dwell(bytes, dwell_us);
        EXPECT_EQ(load_error(bytes), "") << dwell_us;
        // The dwell is compared exactly, so it must come back bit for bit.
        EXPECT_EQ(load_program(bytes).header.dwell_us, dwell_us);
    }
}

// what names the case, becomes the test name and picks the sample; spoil edits the bytes; expected
// is matched as a substring.
struct BadWordCase {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> spoil;
    const char *expected;  // a piece of the one-line error
};

// Makes gtest print the case name instead of the bytes of the struct.
void PrintTo(const BadWordCase &c, std::ostream *out)
{
    *out << c.what;
}

class BadWords : public ::testing::TestWithParam<BadWordCase> {};

TEST_P(BadWords, GiveAOneLineError)
{
    // The gradient sample has loops of neither kind; the CPMG sample has a counted loop.
    std::vector<uint8_t> bytes =
        std::string(GetParam().what).rfind("cpmg", 0) == 0 ? cpmg_like().bytes() : gradient_like().bytes();
    // The sample must load cleanly first, so the error can only come from spoil.
    ASSERT_EQ(load_error(bytes), "");
    GetParam().spoil(bytes);
    const std::string error = load_error(bytes);
    // For example, 5000 table words need ceil(5000 / 2046) = 3 blocks where the sample holds 1,
    // and 200 gradient rows need 600 words of the 390. Loop counts and list lengths are stored one
    // below their value, so -2 gives -1 passes and 40 gives a length of 41.
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << "error was: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// Cells of the CPMG sample: loop body 282 to 292, scan-loop end 310, continue at 346, last 348.
// Cells of the gradient sample: first set-up 280, address 282, rows 284, playback 286, last event 406.
INSTANTIATE_TEST_SUITE_P(
    CompiledFile, BadWords,
    ::testing::Values(
        BadWordCase{"format marker", [](auto &b) { put_word(b, 3072, 0); },
                    "format marker (word 3072) is 0x00000000"},
        BadWordCase{"event clock", [](auto &b) { put_word(b, 4003, 7); }, "event clock (word 4003) is 7"},
        BadWordCase{"clock of type 2 on type 4", [](auto &b) { put_word(b, 4003, 40); },
                    "does not fit hardware type 4"},
        BadWordCase{"table count too large", [](auto &b) { put_word(b, 4000, 600000); },
                    "word count (word 4000) is 600000"},
        BadWordCase{"table count needs more blocks", [](auto &b) { put_word(b, 4000, 5000); },
                    "needs 3 table blocks, but the file holds 1"},
        BadWordCase{"block tag", [](auto &b) { put_word(b, 4096, 7); },
                    "table block 1 starts with 7, expected 3"},
        BadWordCase{"block index", [](auto &b) { put_word(b, 4097, 5); },
                    "table block 1 is for table index 5"},
        BadWordCase{"no last event", [](auto &b) { put_word(b, opcode_word(406), 1); },
                    "ends at cell 408 without a last event"},
        BadWordCase{"full table without last event",
                    [](auto &b) {
                        // Every even cell from 256 up to 1534 gets opcode 1 and 100 ticks, so no
                        // last event is left anywhere before the format marker.
                        for (int cell = 256; cell < 1536; cell += 2) {
                            put_word(b, opcode_word(cell), 1);
                            put_word(b, ticks_word(cell), 100);
                        }
                    },
                    "no last event (opcode 16384) before the format marker"},
        BadWordCase{"unknown opcode", [](auto &b) { put_word(b, opcode_word(272), 999); },
                    "event at cell 272 has the unknown opcode 999"},
        BadWordCase{"negative duration",
                    [](auto &b) { put_word(b, ticks_word(272), static_cast<uint32_t>(-5)); },
                    "event at cell 272 lasts -5 ticks"},
        BadWordCase{"no scan-loop end", [](auto &b) { put_word(b, opcode_word(368), 1); },
                    "no scan-loop end (opcode 2)"},
        BadWordCase{"two scan-loop ends",
                    [](auto &b) {
                        // Opcode 2 at cell 366 makes a second scan-loop end, jumping back to 264.
                        put_word(b, opcode_word(366), 2);
                        put_word(b, argument_word(366), 264);
                    },
                    "closes the first scan loop a second time"},
        BadWordCase{"gradient rows beyond the table", [](auto &b) { put_word(b, argument_word(284), 5000); },
                    "sets 5000 gradient rows; a gradient table has 1 to 4096 rows"},
        BadWordCase{"gradient rows outside the table memory",
                    [](auto &b) { put_word(b, argument_word(284), 200); },
                    "plays 200 gradient rows from table index 0, outside the table memory of 390 words"},
        BadWordCase{"gradient address -1", [](auto &b) { put_word(b, argument_word(282), 0xFFFFFFFF); },
                    "from table index -1"},
        BadWordCase{"playback without rows", [](auto &b) { put_word(b, opcode_word(284), 1); },
                    "with no row count (opcode 140)"},
        BadWordCase{"dwell infinite", [](auto &b) { put_dwell(b, kInf); },
                    "dwell time (words 4004, 4005) is inf us; it must be a finite number above 0"},
        BadWordCase{"dwell minus infinity", [](auto &b) { put_dwell(b, -kInf); },
                    "dwell time (words 4004, 4005) is -inf us"},
        BadWordCase{"dwell not a number",
                    [](auto &b) { put_dwell(b, std::numeric_limits<double>::quiet_NaN()); },
                    "dwell time (words 4004, 4005) is nan us"},
        BadWordCase{"dwell negative", [](auto &b) { put_dwell(b, -1); },
                    "dwell time (words 4004, 4005) is -1 us"},
        BadWordCase{"dwell zero", [](auto &b) { put_dwell(b, 0); }, "dwell time (words 4004, 4005) is 0 us"},
        BadWordCase{"dwell minus zero", [](auto &b) { put_dwell(b, -0.0); },
                    "dwell time (words 4004, 4005) is -0 us"},
        BadWordCase{"reference cell", [](auto &b) { put_word(b, 4002, 5); },
                    "reference cell (word 4002) is 5"},
        BadWordCase{"cpmg loop target beyond the table",
                    [](auto &b) { put_word(b, argument_word(292), 999); },
                    "event at cell 292 (loop end (slot 0)) jumps to cell 999"},
        BadWordCase{"cpmg loop target after the loop end",
                    [](auto &b) { put_word(b, argument_word(292), 294); },
                    "which is not an event cell at or before it"},
        BadWordCase{"cpmg loop target odd", [](auto &b) { put_word(b, argument_word(292), 283); },
                    "jumps to cell 283"},
        BadWordCase{"cpmg scan loop target beyond", [](auto &b) { put_word(b, argument_word(310), 2000); },
                    "(scan-loop end) jumps to cell 2000"},
        BadWordCase{"cpmg continue target beyond", [](auto &b) { put_word(b, argument_word(346), 7); },
                    "(continue at cell) jumps to cell 7"},
        BadWordCase{"cpmg loop count below one", [](auto &b) { put_word(b, 30, static_cast<uint32_t>(-2)); },
                    "gives -1 passes; a loop runs at least once"},
        BadWordCase{"cpmg list length", [](auto &b) { put_word(b, argument_word(304), 40); },
                    "gives phase list 1 a length of 41"},
        BadWordCase{"cpmg loop jumping before the trigger point",
                    [](auto &b) { put_word(b, argument_word(292), 256); },
                    "jumps to cell 256, outside the scan loop (cells 264 to 310)"}),
    [](const ::testing::TestParamInfo<BadWordCase> &test) {
        // Each character that is not a letter or digit becomes '_', so "gradient address -1"
        // becomes "gradient_address__1".
        std::string name;
        for (const char *c = test.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });
