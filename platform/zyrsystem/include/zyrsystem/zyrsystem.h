/* The spectrometer's hardware-access library: the two entries the monitor window calls.
 *
 * A real driver and our simulated spectrometer (libzyrsystem.so in this folder) export the same
 * C interface, so either can sit beside the programs that link it by name.
 */
#ifndef ZYRSYSTEM_H
#define ZYRSYSTEM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the ADC channels 0 .. last_channel (at most 7) into values[0 .. last_channel], one
 * signed 32-bit count (0 .. 1023) per channel. Returns the number of channels read, or -1 when
 * values is NULL or last_channel is outside 0 .. 7 (nothing is written then). */
int32_t ZyrSystemADCs(int32_t *values, int32_t last_channel);

/* Sends command_length command bytes to the spectrometer and copies its reply into
 * reply[0 .. reply_length - 1]; never writes past reply_length bytes. The status command is the
 * single byte 2; its reply is 30 bytes (byte 9 status bits, bytes 15 and 16 the magnet
 * temperature in 1/128 degree, high byte first, byte 20 bit 6 the heater). Returns the number of
 * reply bytes written, or -1 for missing buffers or lengths below 1. */
int32_t ZyrTransaction(const uint8_t *command, int32_t command_length, uint8_t *reply, int32_t reply_length);

#ifdef __cplusplus
}
#endif

#endif
