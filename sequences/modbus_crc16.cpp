// CRC-16 of the Modbus serial-line protocol, appended low byte first to a request frame.
#include "modbus_crc16.h"

uint16_t modbus_crc16(uint8_t *buffer, uint16_t n)
{
    uint16_t crc = 0xFFFF;
    for (uint16_t i = 0; i < n; ++i) {
        crc ^= buffer[i];
        for (int bit = 0; bit < 8; ++bit) {
            if (crc & 1)
                crc = static_cast<uint16_t>((crc >> 1) ^ 0xA001);
            else
                crc = static_cast<uint16_t>(crc >> 1);
        }
    }
    buffer[n] = static_cast<uint8_t>(crc & 0xFF);
    buffer[n + 1] = static_cast<uint8_t>(crc >> 8);
    return crc;
}
