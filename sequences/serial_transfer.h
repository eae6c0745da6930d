/* The opcodes by which the pulse programmer talks to the magnet's temperature controller on its
 * serial output, used by magtemp and magtempset. */
#ifndef SEQUENCES_SERIAL_TRANSFER_H
#define SEQUENCES_SERIAL_TRANSFER_H

constexpr int OPCODE_SERIAL_CONTROL = 74;      // argument 32 before a transfer, 0 after it
constexpr int OPCODE_SERIAL_BYTE = 120;        // sends the argument as one byte
constexpr int OPCODE_SERIAL_REPLY_WAIT = 121;  // the wait for the controller's reply (argument 89)

constexpr int MODBUS_FRAME_BYTES = 8;        // address, function, register (2), value (2), CRC (2)
constexpr double SERIAL_BYTE_US = 520;       // one event per byte sent, microseconds
constexpr double SERIAL_SETTLE_US = 100000;  // settling delay before the transfer, microseconds

#endif
