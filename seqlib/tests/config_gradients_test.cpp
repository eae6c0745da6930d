// The hardware configuration and the start-up pieces of gradients, shims and shapes.
#include "seqlib_fixture.h"

using ::testing::ExitedWithCode;

// With no configuration text, start() falls back to hardware type 4 with a 100 MHz event clock,
// and start-up has already filled program words 4, 25, 26 and 91 with the values checked below.
TEST_F(SeqlibTest, WithoutConfigurationStandardHardware)
{
    start();
    EXPECT_EQ(4, seq_config.hardware_type);
    EXPECT_EQ(100, seq_events.clock_mhz);
    EXPECT_EQ(1000, seq_config.max_pulse_us);
    // Each RF line maps to itself by default, so rf_line[1] to rf_line[4] hold 1 to 4.
    for (int line = 1; line <= 4; ++line) EXPECT_EQ(line, seq_config.rf_line[line]);
    EXPECT_DOUBLE_EQ(5.0, seq_config.tx_enable_time);
    EXPECT_EQ(0, seq_config.mix_amplitude);
    // The transmit clock is four times the event clock and the receive clock equals it, the same
    // ratio type 2 shows at 40 MHz.
    EXPECT_DOUBLE_EQ(400e6, seq_rf.tx_clock_hz);
    EXPECT_DOUBLE_EQ(100e6, seq_rf.rx_clock_hz);
    EXPECT_EQ(2400000u, word(4));
    EXPECT_EQ(1u, word(25));
    EXPECT_EQ(49u, word(26));
    EXPECT_EQ(49u, word(91));
}

// Section and key names match regardless of case, and the ';' line is skipped, so rf1, Txe and
// MAXPULSE still reach their fields.
TEST_F(SeqlibTest, ConfigurationKeysInAnyCase)
{
    config("; comment\n[SEQUENCE]\nrf1=2\nTxe=2.5\nMAXPULSE=50\n[hardware]\nmixamp=7\nMixFreq=3.5\n"
           "[Gradients]\nStrengthX=0.25\n");
    start();
    EXPECT_EQ(2, seq_config.rf_line[1]);
    EXPECT_DOUBLE_EQ(2.5, seq_config.tx_enable_time);
    EXPECT_EQ(50, seq_config.max_pulse_us);
    EXPECT_EQ(7, seq_config.mix_amplitude);
    EXPECT_DOUBLE_EQ(3.5, seq_config.mix_freq_mhz);
    EXPECT_DOUBLE_EQ(0.25, seq_config.strength[0]);
}

// Type 2 lowers the event clock to 40 MHz and, with no MixAmp given, sets the mixer amplitude to
// 1023 instead of 0; word 4 keeps 2400000 despite the slower clock.
TEST_F(SeqlibTest, SlowHardwareClocksAndMixerDefault)
{
    config("[Hardware]\nType=2\n");
    start();
    EXPECT_EQ(40, seq_events.clock_mhz);
    EXPECT_EQ(1023, seq_config.mix_amplitude);
    EXPECT_DOUBLE_EQ(160e6, seq_rf.tx_clock_hz);
    EXPECT_DOUBLE_EQ(40e6, seq_rf.rx_clock_hz);
    EXPECT_EQ(2400000u, word(4));
}

TEST_F(SeqlibTest, FourChannelHardwareReadsChannelSections)
{
    config("[Hardware]\nType=3\nMixAmp=500\n[Chan2]\nTX=7\nRec=0\nMixLine=9\nMixAmp=20\nMixFreq=2\n");
    start();
    EXPECT_EQ(100, seq_events.clock_mhz);
    EXPECT_EQ(0, seq_config.mix_amplitude);
    const ChannelConfig &one = seq_config.channel[1];
    EXPECT_EQ(1, one.tx_line);
    EXPECT_EQ(1, one.receiver);
    EXPECT_EQ(5, one.mix_line);
    EXPECT_EQ(0, one.mix_amplitude);
    EXPECT_DOUBLE_EQ(3.5, one.mix_freq_mhz);
    const ChannelConfig &two = seq_config.channel[2];
    EXPECT_EQ(7, two.tx_line);
    EXPECT_EQ(0, two.receiver);
    EXPECT_EQ(9, two.mix_line);
    EXPECT_EQ(20, two.mix_amplitude);
    EXPECT_DOUBLE_EQ(2, two.mix_freq_mhz);
    EXPECT_EQ(8, seq_config.channel[4].mix_line);
}

// Shims go to words 103, 104 and 105 for X, Y and Z; a negative shim keeps its two's-complement
// bits, so -5 reads back as static_cast<uint32_t>(-5).
TEST_F(SeqlibTest, ShimsWithinTheirLimitsAreStored)
{
    config("[Gradients]\nShimX=-5\nShimY=3\nShimZ=0\nShimXMax=5\nShimYMax=4\n");
    start();
    EXPECT_EQ(static_cast<uint32_t>(-5), word(103));
    EXPECT_EQ(3u, word(104));
    EXPECT_EQ(0u, word(105));
}

// ShimX=10 exceeds ShimXMax=5 and ends start-up with code 15; an axis with no limit given has
// limit 0, so even ShimZ=-1 fails.
TEST_F(SeqlibTest, ShimBeyondItsLimitIsError15AtStartUp)
{
    config("[Gradients]\nShimX=10\nShimXMax=5\n");
    EXPECT_EXIT(start(), ExitedWithCode(15), "");
    config("[Gradients]\nShimZ=-1\n");
    EXPECT_EXIT(start(), ExitedWithCode(15), "") << "default limits are 0";
}

// Each letter picks the physical axis for one logical axis: x, y and z give opcodes 141, 143 and
// 144 and table columns 0, 1 and 2. Setting "zyx" first shows that a repeated or unknown letter
// ("xxy", "xqz") yields the plain x, y, z order rather than keeping the previous map.
TEST_F(SeqlibTest, GradientAxisMap)
{
    start();
    struct Case {
        const char *letters;
        int opcodes[3];
    };
    for (const Case &c : {Case{"xyz", {141, 143, 144}}, Case{"ZxY", {144, 141, 143}},
                          Case{"xxy", {141, 143, 144}}, Case{"xqz", {141, 143, 144}}}) {
        set_gradient_axes("zyx");
        set_gradient_axes(c.letters);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.opcodes[i], seq_gradients.axis[i].amplitude_opcode) << c.letters << " " << i;
            EXPECT_EQ(c.opcodes[i] == 141 ? 0 : c.opcodes[i] == 143 ? 1 : 2, seq_gradients.axis[i].column);
        }
    }
    // "xy" has two letters, so the "zyx" map stays and logical X keeps opcode 144.
    set_gradient_axes("zyx");
    set_gradient_axes("xy");
    EXPECT_EQ(144, seq_gradients.axis[0].amplitude_opcode) << "a text of another length changes nothing";
}

// Names match regardless of case; a ramp has 32 samples rising in equal steps of 1057 from 0 to 31
// × 1057 = 32767, ramp_down is ramp_up reversed, a square has one sample, and an unknown name
// gives nullptr.
TEST_F(SeqlibTest, BuiltInShapes)
{
    start();
    const Shape *up = builtin_shape("RAMP_UP");
    ASSERT_NE(nullptr, up);
    ASSERT_EQ(32, up->count);
    EXPECT_EQ(0, up->samples[0]);
    EXPECT_EQ(1057, up->samples[1]);
    EXPECT_EQ(2114, up->samples[2]);
    EXPECT_EQ(32767, up->samples[31]);
    const Shape *down = builtin_shape("ramp_down");
    ASSERT_EQ(32, down->count);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(up->samples[31 - i], down->samples[i]);
    EXPECT_EQ(1, builtin_shape("square_up")->count);
    EXPECT_EQ(32767, builtin_shape("square_up")->samples[0]);
    EXPECT_EQ(0, builtin_shape("Square_Down")->samples[0]);
    EXPECT_EQ(nullptr, builtin_shape("halfsine"));
}
