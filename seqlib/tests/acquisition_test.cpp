// Filter files, acquisition timing and the acquisition event.
#include "seqlib_fixture.h"

#include <cmath>

using ::testing::ExitedWithCode;

namespace {
// The dwell and overhead below follow from SW 100000 and Overhead 12.5; CIC, FilterControl and
// DropPoints set words of the image.
const char kExampleFilter[] = "CIC 50\nFilterControl 3\nDropPoints 8\nSW 100000\nOverhead 12.5\n";
}

TEST_F(SeqlibTest, FilterFileSetsWordsAndTiming)
{
    install.write_root_file("filters/100kHz", kExampleFilter);
    start();
    set_data_points(1024);
    read_filter("100KHZ");
    // Four words each take the decimation less one (50 gives 49), four take FilterControl 3, four
    // take DropPoints less one (8 gives 7), and four hold the 1024 data points.
    for (int w : {26, 91, 95, 99}) EXPECT_EQ(49u, word(w)) << w;
    for (int w : {84, 85, 86, 87}) EXPECT_EQ(3u, word(w)) << w;
    for (int w : {25, 90, 94, 98}) EXPECT_EQ(7u, word(w)) << w;
    for (int w : {19, 24, 89, 100}) EXPECT_EQ(1024u, word(w)) << w;
    // Dwell is 1e6 / 100000 = 10 µs, lead time is 12.5 + 80 = 92.5, and acquisition time is 1024 ×
    // 10 = 10240.
    EXPECT_DOUBLE_EQ(10, seq_acq.dwell_us);
    EXPECT_DOUBLE_EQ(92.5, seq_acq.acq_lead_time);
    EXPECT_DOUBLE_EQ(10240, seq_acq.acq_time);
}

TEST_F(SeqlibTest, FilterOnSlowHardwareScalesDecimationAndOverhead)
{
    config("[Hardware]\nType=2\n");
    install.write_root_file("filters/f", kExampleFilter);
    start();
    read_filter("f");
    // Type 2 takes 2/5 of the decimation before the less one: 50 × 2 / 5 − 1 = 19.
    EXPECT_EQ(19u, word(26));
    EXPECT_DOUBLE_EQ(12.5 * 2.5 + 80, seq_acq.acq_lead_time);
}

TEST_F(SeqlibTest, FilterValuesAtTheEndsOfTheIntRangeGiveTheirLow32Bits)
{
    // Decimation and dropped points are held to the int range, then less one; the words take the
    // low 32 bits of the exact result.
    install.write_root_file("filters/f", "CIC -9999999999\nDropPoints -2147483648\n");
    start();
    read_filter("f");
    // -9999999999 is held to -2147483648; less one is -2147483649, whose low 32 bits are
    // 0x7FFFFFFF.
    EXPECT_EQ(0x7FFFFFFFu, word(26));
    EXPECT_EQ(0x7FFFFFFFu, word(25));

    config("[Hardware]\nType=2\n");
    install.write_root_file("filters/f", "CIC 2000000000\n");
    start();
    read_filter("f");
    EXPECT_EQ(799999999u, word(26)) << "2/5 of the decimation on type 2, without overflow";
}

TEST_F(SeqlibTest, FilterLinesNeedABlankAndKeysIgnoreCase)
{
    install.write_root_file("filters/f",
                            "sw 50000\nOverhead\t99\nCIC=7\ndroppoints   3\r\nOther 5\nSW 200000\n");
    start();
    read_filter("f");
    EXPECT_DOUBLE_EQ(200000, seq_acq.sw_hz) << "the later SW line wins";
    EXPECT_DOUBLE_EQ(1.0, seq_acq.overhead_us) << "a tab-only line is skipped";
    EXPECT_EQ(49u, word(26)) << "CIC=7 has no blank";
    // The trailing carriage return does not spoil the value 3 under the lower-case key.
    EXPECT_EQ(3, seq_acq.drop_points);
}

TEST_F(SeqlibTest, MissingFilterFallsBackTo1MHz)
{
    install.write_root_file("filters/1MHz", "SW 1000000\nOverhead 6\nCIC 50\n");
    install.write_root_file("system/escape", "SW 77\n");
    start();
    // Each name, whether missing, empty or leaving the filters folder, falls back to filters/1MHz;
    // the values are reset on each pass so that a stale one cannot pass the checks.
    for (const char *name : {"nosuch", "", "../system/escape", "..", "a/b"}) {
        seq_acq.sw_hz = 5;
        seq_acq.overhead_us = 0;
        read_filter(name);
        EXPECT_DOUBLE_EQ(1000000, seq_acq.sw_hz) << '"' << name << '"';
        EXPECT_DOUBLE_EQ(6, seq_acq.overhead_us) << '"' << name << '"';
    }
}

TEST_F(SeqlibTest, WithoutAnyFilterTheDefaultsStay)
{
    start();
    set_data_points(100);
    read_filter("nosuch");
    EXPECT_DOUBLE_EQ(1000000, seq_acq.sw_hz);
    EXPECT_DOUBLE_EQ(1.0, seq_acq.acq_lead_time);
    // 100 points at the default 1 µs dwell give 100 µs.
    EXPECT_DOUBLE_EQ(100, seq_acq.acq_time);
}

TEST_F(SeqlibTest, AcquisitionEvent)
{
    install.write_root_file("filters/f", "SW 100000\nOverhead 12.5\n");
    start();
    set_data_points(1024);
    read_filter("f");
    // The event takes cell 256, so the acquisition lands two cells on, at 258.
    add_event(5, set_control(74, 1));  // cell 256
    set_control(74, 2);                // lost at the acquisition
    acquire(0x100);
    const binfile::EventWords acq = event(258);
    // (1024 × 10 µs + 12.5 µs overhead) × 100 ticks per µs = 1025250.
    EXPECT_EQ(1025250, acq.ticks);
    EXPECT_EQ(0x110u, acq.control);
    EXPECT_EQ(1u, acq.opcode);
    EXPECT_EQ(4u, acq.argument);
    EXPECT_EQ(0, seq_events.pending_opcode);
    EXPECT_EQ(1, seq_scan.acquisitions);
    // The recorded argument word is twice the cell plus 3: 519.
    EXPECT_EQ(2 * 258 + 3, seq_scan.acquisition_arg_words[0]);
}

TEST_F(SeqlibTest, AcquisitionTicksAreCutNotRounded)
{
    install.write_root_file("filters/f", "SW 150000\nOverhead 1\n");
    start();
    set_data_points(1);
    read_filter("f");
    // 7.6667 µs at 100 ticks per µs is 766.67, cut to 766.
    acquire(0);  // 1 + 6.6667 microseconds
    EXPECT_EQ(766, event(256).ticks);
}

TEST_F(SeqlibTest, AcquisitionWithMixerSetsLineFour)
{
    config("[Hardware]\nMixAmp=5\n");
    start();
    set_data_points(16);
    acquire(0);
    // 0x10 is set on every acquisition event in these tests; the mixer adds 0x08.
    EXPECT_EQ(0x18u, event(256).control);
}

TEST_F(SeqlibTest, AcquisitionErrors)
{
    install.write_root_file("filters/nosw", "SW 0.05\n");
    install.write_root_file("filters/infinite", "SW inf\n");
    install.write_root_file("filters/nan", "SW nan\n");
    install.write_root_file("filters/negative", "SW 100000\nOverhead -50\n");
    start();
    // Without set_data_points the process exits with 4; an unusable SW exits with 5 and a negative
    // overhead with 6.
    EXPECT_EXIT(acquire(0), ExitedWithCode(4), "") << "no data points";
    set_data_points(64);
    read_filter("nosw");
    EXPECT_EXIT(acquire(0), ExitedWithCode(5), "");
    read_filter("infinite");
    EXPECT_EXIT(acquire(0), ExitedWithCode(5), "") << "an infinite SW gives a dwell time of 0";
    read_filter("nan");
    EXPECT_EXIT(acquire(0), ExitedWithCode(5), "");
    read_filter("negative");
    EXPECT_EXIT(acquire(0), ExitedWithCode(6), "");
}

TEST_F(SeqlibTest, ThirtyOneAcquisitionsAndNoMore)
{
    start();
    set_data_points(4);
    // MAX_ACQUISITIONS is 31; the 32nd acquire exits with code 11.
    for (int i = 0; i < MAX_ACQUISITIONS; ++i) acquire(0);
    EXPECT_EQ(31, seq_scan.acquisitions);
    EXPECT_EXIT(acquire(0), ExitedWithCode(11), "");
}
