// Checks the simulated spectrometer through the library's exported entries: ranges, repeatable
// runs, the thermostat, the status bits and the buffer limits.
#include "zyrsystem/zyrsystem.h"
#include "zyrsystem/zyrsystem_simulator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace {

// Six hours of simulated seconds, 21600, one per read.
constexpr int kSixHoursSeconds = 6 * 3600;

struct Status {
    uint8_t bits;
    double magnetDegrees;
    bool heaterOn;
};

// Each call advances the status side one second. The temperature is decoded as (high byte times
// 256 plus low byte) / 128.
Status readStatus()
{
    const uint8_t command = 2;
    std::array<uint8_t, 30> reply{};
    EXPECT_EQ(ZyrTransaction(&command, 1, reply.data(), 30), 30);
    return {reply[9], (reply[15] * 256 + reply[16]) / 128.0, (reply[20] & 0x40) != 0};
}

// Each call advances the ADC channels one second and reads all eight.
std::array<int32_t, 8> readADCs()
{
    std::array<int32_t, 8> values{};
    EXPECT_EQ(ZyrSystemADCs(values.data(), 7), 8);
    return values;
}

TEST(ZyrSystemTest, ChannelsStayInConverterRangeAndDriftSlowly)
{
    ZyrSimulatorReset(7);
    // The extremes start at the first reading, which also serves as the first previous value.
    std::array<int32_t, 8> low, high, previous = readADCs();
    low = high = previous;
    for (int second = 0; second < kSixHoursSeconds; ++second) {
        const auto values = readADCs();
        for (int k = 0; k < 8; ++k) {
            ASSERT_GE(values[k], 0);
            ASSERT_LE(values[k], 1023);
            // Noise and drift move a channel by a few counts a second, never by jumps.
            ASSERT_LE(std::abs(values[k] - previous[k]), 25) << "channel " << k;
            low[k] = std::min(low[k], values[k]);
            high[k] = std::max(high[k], values[k]);
        }
        previous = values;
    }
    // Over six hours every channel must span more than 10 counts.
    for (int k = 0; k < 8; ++k) EXPECT_GT(high[k] - low[k], 10) << "channel " << k << " does not drift";
}

TEST(ZyrSystemTest, SameSeedRepeatsTheRunAndAnotherSeedDoesNot)
{
    // ADC and status reads are interleaved so both clocks advance in the same call sequence, which
    // repeatability needs.
    auto record = [](uint32_t seed) {
        ZyrSimulatorReset(seed);
        std::vector<int32_t> run;
        for (int second = 0; second < 200; ++second) {
            const auto values = readADCs();
            run.insert(run.end(), values.begin(), values.end());
            const Status s = readStatus();
            run.push_back(s.bits);
            // Stored in 1/128 degree steps, as an integer.
            run.push_back(static_cast<int32_t>(s.magnetDegrees * 128));
        }
        return run;
    };
    // Resetting inside record makes both seed-11 runs start from the same power-on state.
    EXPECT_EQ(record(11), record(11));
    EXPECT_NE(record(11), record(12));
}

TEST(ZyrSystemTest, ThermostatHoldsTheMagnetNearTwentyFiveDegrees)
{
    ZyrSimulatorReset(3);
    int switches = 0;
    // These two reads each advance the status clock, so the loop starts at the third simulated
    // second.
    bool heater = readStatus().heaterOn;
    double heatingRise = 0, coolingRise = 0, previous = readStatus().magnetDegrees;
    for (int second = 0; second < kSixHoursSeconds; ++second) {
        const Status s = readStatus();
        // Readings come in whole 1/128 degree steps.
        ASSERT_EQ(s.magnetDegrees * 128, static_cast<int>(s.magnetDegrees * 128));
        // The magnet starts between 24.7 and 24.9 degrees with the heater on, so the first ten
        // minutes are skipped while it warms into the band.
        if (second > 600) {
            ASSERT_GT(s.magnetDegrees, 24.7);
            ASSERT_LT(s.magnetDegrees, 25.3);
        }
        (heater ? heatingRise : coolingRise) += s.magnetDegrees - previous;
        switches += s.heaterOn != heater;
        heater = s.heaterOn;
        previous = s.magnetDegrees;
    }
    // On and off in cycles of a few minutes; warming while on, cooling while off.
    EXPECT_GT(switches, 100);
    // Fewer than 1000 switches in 21600 seconds means a mean cycle of over 43 seconds.
    EXPECT_LT(switches, 1000);
    EXPECT_GT(heatingRise, 0);
    EXPECT_LT(coolingRise, 0);
}

TEST(ZyrSystemTest, StatusBitsChangeNowAndThen)
{
    ZyrSimulatorReset(5);
    std::array<int, 8> changes{};
    uint8_t previous = readStatus().bits;
    for (int second = 0; second < kSixHoursSeconds; ++second) {
        const uint8_t bits = readStatus().bits;
        // XOR with the previous byte marks each bit that flipped, counted once per flip.
        for (int b = 0; b < 8; ++b) changes[b] += ((bits ^ previous) >> b) & 1;
        previous = bits;
    }
    // Bit 0 is a heartbeat that toggles every second, so only bits 2 to 5 are held to fewer than
    // 1080 changes.
    for (int b = 2; b <= 5; ++b) {
        EXPECT_GT(changes[b], 0) << "bit " << b << " never changes";
        EXPECT_LT(changes[b], kSixHoursSeconds / 20) << "bit " << b << " flickers";
    }
}

TEST(ZyrSystemTest, BuffersAreNeverOverrun)
{
    ZyrSimulatorReset(1);
    const uint8_t command = 2;
    std::array<uint8_t, 12> reply;
    reply.fill(0xAA);
    // A 10-byte limit on a 12-byte buffer gets 10 bytes, and bytes 10 and 11 keep 0xAA.
    EXPECT_EQ(ZyrTransaction(&command, 1, reply.data(), 10), 10);
    EXPECT_EQ(reply[10], 0xAA);
    EXPECT_EQ(reply[11], 0xAA);

    std::array<int32_t, 8> values;
    values.fill(-5);
    // last_channel 3 writes four values, so values[4] keeps -5.
    EXPECT_EQ(ZyrSystemADCs(values.data(), 3), 4);
    EXPECT_GE(values[3], 0);
    EXPECT_EQ(values[4], -5);

    // 8 lies outside the channels 0 to 7.
    EXPECT_EQ(ZyrSystemADCs(values.data(), 8), -1);
    EXPECT_EQ(ZyrSystemADCs(nullptr, 7), -1);
    EXPECT_EQ(ZyrTransaction(&command, 1, nullptr, 30), -1);
    EXPECT_EQ(ZyrTransaction(&command, 0, reply.data(), 10), -1);

    // An unknown command gets an empty reply.
    const uint8_t other = 9;
    reply.fill(0xAA);
    // The unknown command still zeroes the buffer, so byte 9 reads 0.
    EXPECT_EQ(ZyrTransaction(&other, 1, reply.data(), 12), 0);
    EXPECT_EQ(reply[9], 0);
}

}  // namespace
