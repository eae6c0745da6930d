/* CRC-16 of the Modbus serial-line protocol (RTU framing), shared by the magnet-temperature
 * programs magtemp and magtempset, which send their request frames to the magnet's temperature
 * controller through the pulse programmer's serial output. */
#ifndef SEQUENCES_MODBUS_CRC16_H
#define SEQUENCES_MODBUS_CRC16_H

#include <cstdint>

/* Computes the Modbus CRC-16 (initial value 0xFFFF, reflected polynomial 0xA001) over the first
 * n bytes of buffer and stores it at buffer[n] (low byte) and buffer[n + 1] (high byte), the order
 * in which the frame sends it; buffer must hold n + 2 bytes. Returns the CRC. For n = 0 it stores
 * 0xFF, 0xFF. */
uint16_t modbus_crc16(uint8_t *buffer, uint16_t n);

#endif
