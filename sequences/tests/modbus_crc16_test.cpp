// The Modbus CRC-16 of the magnet-temperature request frames: the check value of the CRC-16
// variants, the empty buffer, and the two frames the programs send.
#include "modbus_crc16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(ModbusCrc16, CheckValueOfTheNineDigits)
{
    uint8_t buffer[12];
    memcpy(buffer, "123456789", 9);
    buffer[11] = 0xAA;
    EXPECT_EQ(0x4B37, modbus_crc16(buffer, 9));
    EXPECT_EQ(0x37, buffer[9]) << "low byte first";
    EXPECT_EQ(0x4B, buffer[10]);
    EXPECT_EQ(0xAA, buffer[11]) << "nothing written past n + 1";
    EXPECT_EQ(0, memcmp(buffer, "123456789", 9)) << "the data stay as they were";
}

TEST(ModbusCrc16, EmptyBufferStoresTheInitialValue)
{
    uint8_t buffer[2] = {0, 0};
    EXPECT_EQ(0xFFFF, modbus_crc16(buffer, 0));
    EXPECT_EQ(0xFF, buffer[0]);
    EXPECT_EQ(0xFF, buffer[1]);
}

TEST(ModbusCrc16, RequestFrames)
{
    struct Case {
        std::vector<uint8_t> frame;  // six bytes and the two CRC bytes expected
    };
    const Case cases[] = {
        {{0x01, 0x03, 0x00, 0x01, 0x00, 0x02, 0x95, 0xCB}},  // read two registers from register 1
        {{0x01, 0x06, 0x00, 0x02, 0x01, 0x2C, 0x28, 0x47}},  // write 300 into register 2
        {{0x01, 0x06, 0x00, 0x02, 0xFF, 0xFB, 0x28, 0x79}},  // write -5 into register 2
    };
    for (const Case &c : cases) {
        uint8_t buffer[8] = {};
        memcpy(buffer, c.frame.data(), 6);
        modbus_crc16(buffer, 6);
        EXPECT_EQ(c.frame, std::vector<uint8_t>(buffer, buffer + 8));
    }
}
