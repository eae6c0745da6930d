// Shapes by name: the built-in ones and shape files, with the faults a shape file can have.
#include "seqlib_fixture.h"

#include <string>

using ::testing::ExitedWithCode;

namespace {

// Line i holds i mod 7, so the values run 0 to 6 and repeat; 6 is the largest magnitude, so every
// line holding 6 (the first at index 6) comes out as 32767.
std::string numbered_lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(i % 7) + "\n";
    return text;
}

Shape loaded;  // 16 KB: kept out of the test's stack frame

}  // namespace

// Upper, mixed and lower case find the same built-in shapes. 1057 is exactly 32767 / 31, the step
// between samples when 32 of them climb evenly over 31 intervals to 32767.
TEST_F(SeqlibTest, LoadShapeFindsBuiltInShapesInAnyCase)
{
    start();
    load_shape(&loaded, "RAMP_UP");
    ASSERT_EQ(32, loaded.count);
    EXPECT_EQ(1057, loaded.samples[1]);
    EXPECT_EQ(32767, loaded.samples[31]);
    load_shape(&loaded, "Square_Down");
    ASSERT_EQ(1, loaded.count);
    EXPECT_EQ(0, loaded.samples[0]);
    load_shape(&loaded, "ramp_Down");
    EXPECT_EQ(32767, loaded.samples[0]);
    EXPECT_EQ(0, loaded.samples[31]);
}

// Samples are scaled by 32767 over the largest magnitude and cut toward zero. In Tri the largest
// is 2: 1 gives 16383.5, kept as 16383, and 0.5 gives 8191.75, kept as 8191. In gaps the largest
// is 4, and -1 gives -8191. The name "tri" finds Tri.txt.
TEST_F(SeqlibTest, LoadShapeNormalisesAFileToFullScale)
{
    install.write_root_file("shapes/Tri.txt", "1\n-2\n0.5\n");
    // Blank lines, a line of only a carriage return and leading blanks before -1 add no samples,
    // so only 4 and -1 count.
    install.write_root_file("shapes/gaps.txt", "\n  4 trailing words\n\r\n\t-1\n\n");
    // Three spellings of zero, "-0" among them, so the largest magnitude is 0 and every sample
    // must still come out 0.
    install.write_root_file("shapes/flat.txt", "0\n0.0\n-0\n");
    start();
    load_shape(&loaded, "tri");
    ASSERT_EQ(3, loaded.count);
    EXPECT_EQ(16383, loaded.samples[0]);
    EXPECT_EQ(-32767, loaded.samples[1]);
    EXPECT_EQ(8191, loaded.samples[2]);

    load_shape(&loaded, "gaps");
    ASSERT_EQ(2, loaded.count) << "blank lines are no samples; words after the number are ignored";
    EXPECT_EQ(32767, loaded.samples[0]);
    EXPECT_EQ(-8191, loaded.samples[1]);

    load_shape(&loaded, "flat");
    ASSERT_EQ(3, loaded.count);
    EXPECT_EQ(0, loaded.samples[0]) << "all 0 when the largest magnitude is 0";
}

// 4095 lines are accepted; the next test shows that 4096 lines are error 10.
TEST_F(SeqlibTest, LoadShapeAcceptsUpTo4095Lines)
{
    install.write_root_file("shapes/long.txt", numbered_lines(4095));
    start();
    load_shape(&loaded, "long");
    EXPECT_EQ(4095, loaded.count);
    EXPECT_EQ(32767, loaded.samples[6]);
}

TEST_F(SeqlibTest, ShapeNotFoundIsError10)
{
    // A file the shapes folder does not hold but a name with a path might reach.
    install.write_root_file("outside.txt", "1\n");
    // Targets of the path names below: files outside the shapes folder that a name must not reach.
    install.write_root_file("system/inner.txt", "1\n");
    // An empty file, a file of blanks only and a file of 4096 lines are all reported as not found,
    // not as some other fault.
    install.write_root_file("shapes/empty.txt", "");
    install.write_root_file("shapes/blank.txt", "\n \n\n");
    install.write_root_file("shapes/toolong.txt", numbered_lines(4096));
    // The names "." and ".." with ".txt" added would name these two files, so their rejection
    // shows more than a missing file.
    install.write_root_file("shapes/...txt", "1\n");
    install.write_root_file("shapes/..txt", "1\n");
    for (const char *name : {"missing", "empty", "blank", "toolong", "", "..", ".", "../outside",
                             "..\\outside", "../system/inner", "/etc/passwd", "sub/x"}) {
        start();
        EXPECT_EXIT(load_shape(&loaded, name), ExitedWithCode(10), "") << name;
        // Reset after each name, matching the start() at the top of the loop.
        seq_reset_process();
    }
}

TEST_F(SeqlibTest, ShapeLineThatIsNotANumberIsError28)
{
    // A bad line fails the whole file, even after valid lines. nan, inf, a lone sign and 1e999,
    // which overflows a double, are all refused.
    const char *const texts[] = {"abc\n", "1\n2\nnext\n3\n", "nan\n", "1\ninf\n", "-\n", "1e999\n"};
    for (const char *text : texts) {
        install.write_root_file("shapes/bad.txt", text);
        start();
        EXPECT_EXIT(load_shape(&loaded, "bad"), ExitedWithCode(28), "") << text;
        seq_reset_process();
    }
}

TEST(SeqlibErrors, MessagesOfTheShapeAndTableErrors)
{
    EXPECT_STREQ("Shape not found", seq_error_message(10));
    EXPECT_STREQ("Shape time too short", seq_error_message(12));
    EXPECT_STREQ("Shape file line not a number", seq_error_message(28));
    EXPECT_STREQ("Shape has no samples", seq_error_message(29));
    EXPECT_STREQ("Table memory full", seq_error_message(30));
}
