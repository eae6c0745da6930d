// Bad data files: each refused with one clear line.
#include <gtest/gtest.h>

#include <cmath>

#include "curvan/data_text.h"
#include "measurement.h"
#include "scratch_folder.h"

namespace relaxdist {
namespace {

std::string decay_error(const std::string &text)
{
    ScratchFolder folder;
    try {
        read_decay_file(folder.write("data.txt", text).string());
    } catch (const InputError &e) {
        return e.what();
    }
    return "";
}

std::string map_error(const std::string &text)
{
    try {
        parse_map_text(text);
    } catch (const InputError &e) {
        return e.what();
    }
    return "";
}

TEST(Input, BadDecayFilesAreRefused)
{
    const std::pair<const char *, const char *> cases[] = {
        {"0.1 1\n0.2 0.5\n0.3 0.2\n", "too few points: 3, at least 4 are needed"},
        {"0.1 1\n-0.2 0.5\n0.3 0.2\n0.4 0.1\n", "point 2: X -0.2 is below zero"},
        {"0.1 0\n0.2 0\n0.3 0\n0.4 0\n", "the signal is zero throughout"},
        {"0.1 1\n0.2 nan\n0.3 0.2\n0.4 0.1\n", "Invalid input"},  // as curvan says it
        {"0.1 1\n0.2 1e999\n0.3 0.2\n0.4 0.1\n", "Invalid input"},
        {"", "No data points in the file"},
    };
    for (const auto &[text, message] : cases) EXPECT_EQ(decay_error(text), message) << text;
    // Curvan's rules: a byte-order mark, CR line ends and text after the pair are fine.
    EXPECT_EQ(decay_error("\xEF\xBB\xBF" "0.1 1 x\r0.2 0.5\r\n0.3 0.2\n0.4 0.1"), "");
}

TEST(Input, MapFilesAreReadAndBadOnesNamed)
{
    const Measurement m = parse_map_text("0.001 0.002 0.003 0.004\n\n0.01 1 2 3 4\n0.1 5 6 7 8\n1 1 1 1 1\r\n2 0 0 0 1\n");
    ASSERT_EQ(m.first.size(), 4u);
    EXPECT_EQ(m.second.size(), 4u);
    EXPECT_DOUBLE_EQ(m.first[1], 0.1);
    EXPECT_DOUBLE_EQ(m.signal(1, 2), 7.0);
    EXPECT_DOUBLE_EQ(m.second[3], 0.004);
    const std::pair<const char *, const char *> cases[] = {
        {"", "no times: the file is empty"},
        {"1 2 3 4\n0.1 1 2 3\n", "line 2: 3 amplitudes after the row's value, where the first line has 4 times"},
        {"1 2 3 4\n0.1 1 2 3 x\n", "line 2, field 5: \"x\" is not a number"},
        {"1 2 3 4\n0.1 1 2 3 nan\n", "line 2, field 5: \"nan\" is not a number"},
        {"1 2 3\n0.1 1 2 3\n0.2 1 2 3\n0.3 1 2 3\n0.4 1 2 3\n", "too few times on the first line: 3, at least 4 are needed"},
        {"1 2 3 4\n0.1 1 2 3 4\n", "too few rows: 1, at least 4 are needed"},
        {"1 -2 3 4\n0.1 1 2 3 4\n0.2 1 2 3 4\n0.3 1 2 3 4\n0.4 1 2 3 4\n", "time 2 of the first line is below zero"},
    };
    for (const auto &[text, message] : cases) EXPECT_EQ(map_error(text), message) << text;
}

// A batch's worker reads file after file into the same pages: each file gives its own points,
// and what a longer file left in the pages beyond a shorter one's end is never read as its text.
TEST(Input, FilesReadIntoKeptPagesGiveTheirOwnPoints)
{
    ScratchFolder folder;
    std::string longer;
    for (int i = 1; i <= 2000; ++i) longer += std::to_string(i * 1e-3) + " " + std::to_string(std::exp(-i * 2e-3)) + "\n";
    const std::string long_path = folder.write("long.txt", longer).string();
    curvan::TextPages pages;
    const Measurement first = read_decay_file(long_path, &pages);
    ASSERT_EQ(first.first.size(), 2000u);

    // The last number ends at the end of the file, where the longer text went on.
    const Measurement shorter = read_decay_file(folder.write("short.txt", "0.1 1\n0.2 0.5\n0.3 0.2\n0.4 0.1").string(), &pages);
    ASSERT_EQ(shorter.first.size(), 4u);
    EXPECT_EQ(shorter.signal(3, 0), 0.1);
    try {
        read_decay_file(folder.write("three.txt", "0.1 1\n0.2 0.5\n0.3 0.2\n").string(), &pages);
        ADD_FAILURE() << "three points were taken";
    } catch (const InputError &e) {
        EXPECT_STREQ(e.what(), "too few points: 3, at least 4 are needed");
    }
    const Measurement map = read_map_file(
        folder.write("map.txt", "0.001 0.002 0.003 0.004\n0.01 1 2 3 4\n0.1 5 6 7 8\n1 1 1 1 1\n2 0 0 0 1").string(), &pages);
    EXPECT_EQ(map.first.size(), 4u);
    EXPECT_EQ(map.signal(3, 3), 1.0);

    const Measurement again = read_decay_file(long_path, &pages);
    EXPECT_EQ(again.first, first.first);
    EXPECT_EQ(again.signal, first.signal);
}

}  // namespace
}  // namespace relaxdist
