/* Decoding the header words of compiled programs into named values in physical units. */
#include "binfile/program.h"
#include "sample_programs.h"
#include "word_edits.h"

#include <gtest/gtest.h>

using namespace binfile;
using namespace binfile_test;

TEST(Header, SinglePulseProgram)
{
    const Header h = load_program(fid_like().bytes()).header;
    EXPECT_EQ(h.hardware_type, 4);
    EXPECT_EQ(h.clock_ticks_per_us, 100);
    EXPECT_EQ(h.scans, 16);
    EXPECT_EQ(h.dummy_scans, 4);
    EXPECT_EQ(h.data_points, 1024);
    // Spectral width is the inverse of the dwell, 1 / 10 us = 100000 Hz, and acquisition time is
    // 1024 points × 10 us = 10240 us.
    EXPECT_DOUBLE_EQ(h.dwell_us, 10.0);
    EXPECT_DOUBLE_EQ(h.spectral_width_hz, 100000.0);
    EXPECT_DOUBLE_EQ(h.acquisition_time_us, 10240.0);
    ASSERT_EQ(h.transmitter_frequencies.size(), 1u);
    EXPECT_EQ(h.transmitter_frequencies[0].word, 6);
    EXPECT_NEAR(h.transmitter_frequencies[0].value, 20.0, 1e-6);
    ASSERT_EQ(h.receiver_frequencies.size(), 1u);
    EXPECT_EQ(h.receiver_frequencies[0].word, 28);
    EXPECT_NEAR(h.receiver_frequencies[0].value, 20.0, 1e-6);
    EXPECT_EQ(h.rf_amplitudes[0].raw, 700);
    EXPECT_EQ(h.gain_codes[0].value, 150);
    EXPECT_EQ(h.decimation_words[0].raw, 49);
    EXPECT_EQ(h.drop_point_words[0].raw, 7);
    EXPECT_EQ(h.filter_control_words[3].raw, 3);
    EXPECT_EQ(h.points_per_scan, 1024);
    EXPECT_EQ(h.transfer_divider, 1);
    EXPECT_EQ(h.accumulate_word, 0u);
    EXPECT_EQ(h.receiver_channel, 1);
    EXPECT_EQ(h.reference_cell, 278);
    EXPECT_EQ(h.trigger_cell, 264);
    EXPECT_FALSE(h.waits_for_trigger);
    EXPECT_EQ(h.table_words, 0);
    ASSERT_EQ(h.phase_lists.size(), 6u);
    EXPECT_EQ(h.phase_lists[0].steps, "0213");
    // Two bits per step, first step lowest: 0 | 2<<2 | 1<<4 | 3<<6 = 0xD8.
    EXPECT_EQ(h.phase_lists[0].step_word, 0xD8u);
    // Only list 1 gets a list-length event, so lists 2 to 6 report length 0.
    for (std::size_t n = 1; n < 6; ++n)
        EXPECT_EQ(h.phase_lists[n].length, 0) << "list " << n + 1 << " is never used";
}

TEST(Header, TuningWordsOnTheSlowerClocksOfType2)
{
    ProgramBuilder b = fid_like(2);
    // 536870911 is 2^29 - 1; from the 160 MHz transmitter clock this gives 160 MHz × (2^29 - 1) /
    // (2^32 - 1), about 20 MHz.
    b.set(6, 536870911);
    b.set(28, 536870911);
    const Header h = load_program(b.bytes()).header;
    EXPECT_EQ(h.clock_ticks_per_us, 40);
    EXPECT_DOUBLE_EQ(h.transmitter_clock_hz, 160e6);
    EXPECT_NEAR(h.transmitter_frequencies[0].value, 20.0, 1e-6);
    EXPECT_NEAR(h.receiver_frequencies[0].value, 20.0, 1e-6);
}

TEST(Header, TriggerWaitAndLoopCounts)
{
    EXPECT_TRUE(load_program(fid_like(4, true).bytes()).header.waits_for_trigger);
    const Header h = load_program(cpmg_like(8).bytes()).header;
    EXPECT_EQ(h.loop_counts[0].word, 30);
    // The word holds count minus one (7) and the reader adds one back; slot 2's word stays 0,
    // giving count 1.
    EXPECT_EQ(h.loop_counts[0].value, 8);
    EXPECT_EQ(h.loop_counts[1].value, 1);
    EXPECT_EQ(h.phase_lists[1].steps, "1122");
    // "1122" packs as 1 | 1<<2 | 2<<4 | 2<<6 = 0xA5.
    EXPECT_EQ(h.phase_lists[1].step_word, 0xA5u);
}

TEST(Header, LongPhaseListReachesIntoTheHighWord)
{
    ProgramBuilder b;
    b.settings(1, 0, 64, 10);
    b.phase_list(2, "01230123012301232310");
    b.prologue();
    b.event(10, 0x20, 59, 1);
    b.event(10, 0x21);
    b.acquisition(10, 640);
    b.scan_loop_end(64);
    b.epilogue();
    const auto bytes = b.bytes();
    EXPECT_EQ(get_word(bytes, 483), 0x1Eu);  // steps 16 to 19: 2, 3, 1, 0
    const Header h = load_program(bytes).header;
    // Twenty steps need 40 bits, so list 2 spills from word 482 into word 483; the length comes
    // from the list-length event, not from the packed words.
    EXPECT_EQ(h.phase_lists[1].length, 20);
    EXPECT_EQ(h.phase_lists[1].steps, "01230123012301232310");
}
