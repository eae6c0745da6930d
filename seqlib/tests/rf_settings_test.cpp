// Tuning words, amplitudes and the receiver-gain table.
#include "seqlib_fixture.h"

TEST_F(SeqlibTest, TuningWordsOnStandardAndSlowHardware)
{
    start();
    // 20 × 2^32 / 400 = 214748364.8 is cut to 214748364, and 3.5 gives 37580963.84, which is cut
    // to 37580963.
    EXPECT_EQ(214748364u, tuning_word32(20));
    EXPECT_EQ(214748364u, tuning_word30(20));
    EXPECT_EQ(37580963u, tuning_word30(3.5));
    EXPECT_EQ(static_cast<uint32_t>(-static_cast<int64_t>(tuning_word32(1))), tuning_word32(-1))
        << "negative frequencies keep their low 32 bits";

    config("[Hardware]\nType=2\n");
    start();
    // Type 2 hardware gives other words for the same 20 MHz.
    EXPECT_EQ(536870911u, tuning_word32(20));
    EXPECT_EQ(536870911u, tuning_word30(20));
}

TEST_F(SeqlibTest, FrequencyWordsWithoutMixer)
{
    start();
    set_frequency(20);
    // Without a mixer, one frequency fills the four line words 6 to 9 and the receiver words 28
    // and 92.
    for (int line = 1; line <= 4; ++line) EXPECT_EQ(214748364u, word(5 + line)) << line;
    EXPECT_EQ(214748364u, word(28));
    EXPECT_EQ(214748364u, word(92));
    EXPECT_EQ(SETTING_FREQUENCY, seq_rf.settings_made);
}

TEST_F(SeqlibTest, FrequencyWordsWithMixerAndTheSharedWord17)
{
    config("[Hardware]\nMixAmp=600\nMixFreq=3.5\n");
    start();
    set_frequency(20);
    // Word 28 takes the tuning word of MixFreq 3.5 rather than of the 20 MHz.
    EXPECT_EQ(37580963u, word(28));
    EXPECT_EQ(tuning_word32(16.5), word(9)) << "line 4's word holds the mixer oscillator";
    EXPECT_EQ(600u, word(17));
    EXPECT_EQ(214748364u, word(92)) << "row 3 keeps its own receiver word";
    set_rf_amplitude(800.9);
    // 800.9 is cut to 800.
    EXPECT_EQ(800u, word(17)) << "the later setting wins word 17";
    for (int line = 1; line <= 4; ++line) EXPECT_EQ(800u, word(13 + line));
}

TEST_F(SeqlibTest, RfLinesChooseTheWords)
{
    config("[sequence]\nRF1=3\nRF2=1\nRF3=2\nRF4=2\n");
    start();
    set_rf_amplitude(100);
    // Amplitude words 14 to 17 belong to rows 1 to 4: RF2=1 writes word 14, RF3 and RF4 share row
    // 2 in word 15, and RF1=3 writes word 16.
    EXPECT_EQ(100u, word(16));
    EXPECT_EQ(100u, word(14));
    EXPECT_EQ(100u, word(15));
    EXPECT_EQ(0u, word(17)) << "no row on line 4";
    set_frequency(20);
    for (int line = 1; line <= 3; ++line) EXPECT_EQ(214748364u, word(5 + line)) << line;
    // Words 6 to 8 are written, while word 9 stays 0, like row 4's amplitude.
    EXPECT_EQ(0u, word(9));
}

class GainTableTest : public SeqlibTest {
protected:
    // Writes rg.tab and then restarts the library, so that later lookups use these lines.
    void table(const std::string &lines)
    {
        install.write_root_file("system/rg.tab", lines);
        start();
    }
};

TEST_F(GainTableTest, GainsInterpolateBetweenTableLines)
{
    table("0\n10\n20\n30\n40\n100\n200\n300\n400\n500\n1000\nignored 9999\n");
    struct Case {
        double percent;
        int code;
    };
    for (const Case &c : {Case{55, 150}, Case{50, 100}, Case{0, 0}, Case{95, 750}, Case{99.99, 999},
                          Case{100, 1000}, Case{250, 1000}, Case{-5, 0}, Case{-1e9, 0}, Case{57.5, 175}}) {
        EXPECT_EQ(c.code, rg_lookup(c.percent)) << c.percent;
    }
    set_receiver_gain(55);
    // set_receiver_gain writes 0x10000 with the code into gain words 80 to 83.
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(0x10000u | 150u, word(79 + row));
    EXPECT_EQ(SETTING_RECEIVER_GAIN, seq_rf.settings_made);
}

TEST_F(GainTableTest, ShortTableRepeatsItsLastCode)
{
    table("5\n15\n25\n");
    // With three lines, 5 % is halfway from 5 to 15 and gives 10; 20 % and above reach the last
    // line and keep 25.
    EXPECT_EQ(10, rg_lookup(5));
    EXPECT_EQ(25, rg_lookup(20));
    EXPECT_EQ(25, rg_lookup(80));
    EXPECT_EQ(25, rg_lookup(100));
}

TEST_F(GainTableTest, CodesFarApartInterpolateWithoutOverflow)
{
    table("-2000000000\n2000000000\n");
    // 5 % lies midway between the two codes and gives 0, and 7.5 % lies three quarters up and
    // gives 1000000000, although the codes differ by 4000000000, more than a 32-bit int holds.
    EXPECT_EQ(0, rg_lookup(5));
    EXPECT_EQ(1000000000, rg_lookup(7.5));
    EXPECT_EQ(2000000000, rg_lookup(100));
}

TEST_F(GainTableTest, MissingTableWarnsAndUsesThePercent)
{
    start();
    testing::internal::CaptureStdout();
    set_receiver_gain(42.7);
    // With no table, each lookup prints the warning, once per gain row, and the percent is cut to
    // a code: 42.7 gives 42.
    EXPECT_EQ("No RG file\nNo RG file\nNo RG file\nNo RG file\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0x10000u | 42u, word(80));
    testing::internal::CaptureStdout();
    table("");
    EXPECT_EQ(7, rg_lookup(7.9));
    EXPECT_EQ("No RG file\n", testing::internal::GetCapturedStdout()) << "an empty table is no table";
}

TEST_F(SeqlibTest, FourChannelRegisters)
{
    config("[Hardware]\nType=3\nMixAmp=900\n"
           "[Chan1]\nTX=5\nRec=2\n"
           "[Chan2]\nTX=2\nRec=3\nMixLine=6\nMixAmp=300\nMixFreq=3.5\n"
           "[Chan3]\nTX=10\nRec=0\n");
    install.write_root_file("system/rg.tab", "0\n10\n20\n30\n40\n50\n60\n70\n80\n90\n100\n");
    start();
    EXPECT_EQ(0, seq_config.mix_amplitude) << "type 3 never reads the Hardware mixer";
    set_frequency(20);
    set_rf_amplitude(700);
    set_receiver_gain(35);

    // Channel 1: transmitter line 5 (word 44), receiver 2 (word 22), no mixer.
    EXPECT_EQ(tuning_word32(20), word(44));
    EXPECT_EQ(tuning_word30(20), word(22));
    EXPECT_EQ(700u, word(52));
    // The gain word is 79 plus the receiver number: receiver 2 writes word 81, receiver 3 word 82,
    // receiver 4 word 83 and receiver 0 word 79.
    EXPECT_EQ(0x10000u | 35u, word(81));
    // Channel 2: line 2 (word 7), receiver 3 (word 92) on the mixer of line 6 (word 46).
    EXPECT_EQ(tuning_word32(20), word(7));
    EXPECT_EQ(tuning_word30(3.5), word(92));
    EXPECT_EQ(tuning_word32(16.5), word(46));
    EXPECT_EQ(300u, word(54));
    EXPECT_EQ(700u, word(15));
    EXPECT_EQ(0x10000u | 35u, word(82));
    // Channel 4 defaults: line 4 (word 9), receiver 4 (word 96).
    EXPECT_EQ(tuning_word32(20), word(9));
    EXPECT_EQ(tuning_word30(20), word(96));
    EXPECT_EQ(0x10000u | 35u, word(83));
    // Channel 3: line 10 has a gate but no tuning word or amplitude register; its receiver 0
    // takes word 70 and gain word 79.
    EXPECT_EQ(tuning_word30(20), word(70));
    EXPECT_EQ(0x10000u | 35u, word(79));
    EXPECT_EQ(0u, word(88));
}
