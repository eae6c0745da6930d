/* How the pulse programmer talks to the magnet's temperature controller on its serial output,
 * used by magtemp and magtempset. The opcodes are the compiled file's (binfile/layout.h):
 *   binfile::op::kSerialControl    argument 32 before a transfer, 0 after it
 *   binfile::op::kSerialByte       sends the argument as one byte
 *   binfile::op::kSerialReplyWait  the wait for the controller's reply (argument 89)
 */
#ifndef SEQUENCES_SERIAL_TRANSFER_H
#define SEQUENCES_SERIAL_TRANSFER_H

#include "binfile/layout.h"

constexpr int MODBUS_FRAME_BYTES = 8;        // address, function, register (2), value (2), CRC (2)
constexpr double SERIAL_BYTE_US = 520;       // one event per byte sent, microseconds
constexpr double SERIAL_SETTLE_US = 100000;  // settling delay before the transfer, microseconds

#endif
