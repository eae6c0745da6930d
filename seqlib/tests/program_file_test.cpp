// The program file: its name, header words, table blocks and safe replacement.
#include "seqlib_fixture.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

// Everything after the last dot is replaced by "bin", even when that dot sits in a folder name, so
// "/old.data/run" gives "/old.bin"; a path without a dot gets ".bin" appended.
TEST(ProgramFilePath, CutAtTheLastDot)
{
    struct Case {
        const char *param_path;
        const char *bin_path;
    };
    for (const Case &c :
         {Case{"/data/run.par", "/data/run.bin"}, Case{"run", "run.bin"}, Case{"/old.data/run", "/old.bin"},
          Case{"a.b.c", "a.b.bin"}, Case{"c:\\data\\run.par", "c:\\data\\run.bin"}}) {
        char out[64];
        ASSERT_TRUE(program_file_path(c.param_path, out, sizeof out)) << c.param_path;
        EXPECT_STREQ(c.bin_path, out);
    }
    // An 8-byte buffer cannot hold "/a/long/name.bin" and its terminator, so the call fails
    // instead of cutting the name; an empty path fails too.
    char out[8];
    EXPECT_FALSE(program_file_path("", out, sizeof out));
    EXPECT_FALSE(program_file_path("/a/long/name.par", out, sizeof out));
}

TEST(TableMemory, AppendsUntilFull)
{
    table_reset();
    static uint32_t words[binfile::kTableMemoryWords];
    // table_append returns the word offset where the block starts, or -1 when it would overrun
    // kTableMemoryWords; after 15 words, kTableMemoryWords - 14 is one word too many, while
    // kTableMemoryWords - 15 fills the memory exactly.
    EXPECT_EQ(0, table_append(words, 10));
    EXPECT_EQ(10, table_append(words, 5));
    EXPECT_EQ(-1, table_append(words, binfile::kTableMemoryWords - 14));
    EXPECT_EQ(15, table_size()) << "a refused append adds nothing";
    EXPECT_EQ(15, table_append(words, binfile::kTableMemoryWords - 15));
    EXPECT_EQ(-1, table_append(words, 1));
    // Emptied again so that no later test starts with these words.
    table_reset();
}

TEST_F(SeqlibTest, HeaderWordsOfAFinishedProgram)
{
    start();
    required_settings();
    set_dummy_scans(3);
    seq_begin(1);
    add_event(1, 0);
    seq_end(50000, 0);
    const binfile::FileWords image = binfile::read_file_words(bin_path());
    // With no table blocks the file is 16384 bytes, 4096 words.
    ASSERT_EQ(16384u, image.size_bytes());
    EXPECT_EQ(0x01020801u, image.word(0));
    EXPECT_EQ(256u, image.word(1));
    EXPECT_EQ(240u, image.word(2));
    EXPECT_EQ(2400000u, image.word(4));
    EXPECT_EQ(2072u, image.word(21));
    EXPECT_EQ(0u, image.word(29));
    // Word 39 holds the three dummy scans set above.
    EXPECT_EQ(3u, image.word(39));
    EXPECT_EQ(10000000u, image.word(102));
    EXPECT_EQ(0x10061504u, image.word(3072));
    EXPECT_EQ(0u, image.word(4000));
    EXPECT_EQ(0xFFFFFFFFu, image.word(4002)) << "no RF1 pulse";
    EXPECT_EQ(100u, image.word(4003));
    EXPECT_DOUBLE_EQ(1.0, image.dwell_us());
    EXPECT_EQ(0u, image.word(4006));
    EXPECT_EQ(0u, image.word(4007));
    EXPECT_EQ(4u, image.word(4008));
    EXPECT_EQ(1u, image.word(4009));
}

TEST_F(SeqlibTest, ProgramWithoutAcquisitionNeedsADwellTimeToo)
{
    // A program that never acquires still writes the dwell time of its filter, and every reader
    // refuses one that is not finite and above 0: the SW that gives it is error 5.
    for (const char *sw : {"0", "-100000", "nan", "inf", "1e-320"}) {
        install.write_root_file("filters/f", std::string("SW ") + sw + "\n");
        // An older program file is put in place first, to show that a failing seq_end leaves it as
        // it was.
        install.write_work_file("x.bin", "older program");
        start();
        required_settings();
        read_filter("f");
        seq_begin(1);
        add_event(1, 0);
        EXPECT_EXIT(seq_end(50000, 0), ExitedWithCode(5), "") << sw;
        EXPECT_EQ("older program", install.read_work_file("x.bin")) << sw;
        // The process state is reset so that each SW value starts from a fresh seq_init.
        seq_reset_process();
    }
}

TEST_F(SeqlibTest, HeaderOverridesAndReferenceValue)
{
    start();
    required_settings();
    // set_header_word returns the slot it fills, counting from 0; once all HEADER_OVERRIDES slots
    // are taken it returns HEADER_OVERRIDES and stores nothing, so word 300 stays 0.
    for (int slot = 0; slot < HEADER_OVERRIDES; ++slot)
        EXPECT_EQ(slot, set_header_word(200 + slot, slot + 1u));
    EXPECT_EQ(HEADER_OVERRIDES, set_header_word(300, 5));
    seq_header_overrides[1] = {88, 1234};  // overrides come after the header is filled
    seq_header_overrides[2] = {9999, 1};   // outside the image: ignored
    seq_begin(1);
    add_event(1, 0);
    const uint32_t value[2] = {0xAABBCCDD, 0x11223344};
    set_reference(value);
    add_event(1, 0x1);
    seq_end(50000, 0);
    EXPECT_EQ(1u, word(200));
    // Slot 63 wrote word 200 + 63 = 263 with the value 64.
    EXPECT_EQ(64u, word(263));
    EXPECT_EQ(0u, word(300));
    EXPECT_EQ(1234u, word(88));
    // Word 4002 holds 274, the cell of the event added after set_reference, the one with control
    // bit 0x1; words 4006 and 4007 keep the two reference words.
    EXPECT_EQ(274u, word(4002)) << "the reference is set once";
    EXPECT_EQ(0xAABBCCDDu, word(4006));
    EXPECT_EQ(0x11223344u, word(4007));
}

TEST_F(SeqlibTest, TableBlocksFollowTheImage)
{
    struct Case {
        int words;
        int blocks;
    };
    // Each 8192-byte block holds a 3, its start offset 2046 * b, and then 2046 table words padded
    // with zeros, so 6000 words need ceil(6000 / 2046) = 3 blocks and 2047 words need 2.
    for (const Case &c : {Case{6000, 3}, Case{2046, 1}, Case{2047, 2}}) {
        start();
        required_settings();
        std::vector<uint32_t> table(static_cast<size_t>(c.words));
        for (int i = 0; i < c.words; ++i) table[static_cast<size_t>(i)] = 1000u + static_cast<uint32_t>(i);
        ASSERT_EQ(0, table_append(table.data(), c.words));
        seq_begin(1);
        seq_end(50000, 0);
        const binfile::FileWords image = binfile::read_file_words(bin_path());
        ASSERT_EQ(16384u + 8192u * static_cast<size_t>(c.blocks), image.size_bytes()) << c.words;
        // Word 4000 holds the table's word count.
        EXPECT_EQ(static_cast<uint32_t>(c.words), image.word(4000));
        for (int b = 0; b < c.blocks; ++b) {
            EXPECT_EQ(3u, image.block_word(b, 0));
            EXPECT_EQ(2046u * static_cast<uint32_t>(b), image.block_word(b, 1));
            for (int i = 0; i < 2046; ++i) {
                const int index = 2046 * b + i;
                const uint32_t expected = index < c.words ? 1000u + static_cast<uint32_t>(index) : 0u;
                ASSERT_EQ(expected, image.block_word(b, 2 + i)) << "block " << b << " word " << i;
            }
        }
    }
}

TEST_F(SeqlibTest, MissingSettingsAreReportedAfterWriting)
{
    struct Case {
        int settings;
        int code;
    };
    // Frequency is checked first (19), then RF amplitude (20), then receiver gain (21), so the
    // first missing setting decides the code.
    for (const Case &c : {Case{0, 19}, Case{SETTING_RF_AMPLITUDE | SETTING_RECEIVER_GAIN, 19},
                          Case{SETTING_FREQUENCY, 20}, Case{SETTING_FREQUENCY | SETTING_RF_AMPLITUDE, 21},
                          Case{SETTING_FREQUENCY | SETTING_RECEIVER_GAIN, 20}}) {
        start();
        // The old file is removed first, so the size check below shows that this iteration wrote
        // the file.
        fs::remove(bin_path());
        if (c.settings & SETTING_FREQUENCY) set_frequency(20);
        if (c.settings & SETTING_RF_AMPLITUDE) set_rf_amplitude(100);
        if (c.settings & SETTING_RECEIVER_GAIN) set_receiver_gain(100);
        seq_begin(1);
        EXPECT_EXIT(seq_end(50000, 0), ExitedWithCode(c.code), "") << c.settings;
        EXPECT_EQ(16384u, fs::file_size(bin_path())) << "written before the error";
    }
}

TEST_F(SeqlibTest, UnwritableProgramFileIsError27AndKeepsNothingBehind)
{
    start();
    required_settings();
    // A non-empty folder named x.bin cannot be replaced by the new file, and that failure is error
    // 27.
    fs::create_directories(fs::path(bin_path()) / "occupied");
    seq_begin(1);
    EXPECT_EXIT(seq_end(50000, 0), ExitedWithCode(27), "");
    int entries = 0;
    for (const auto &entry : fs::directory_iterator(install.work())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(2, entries) << "x.par and the folder named x.bin only; no temporary file left";
}
