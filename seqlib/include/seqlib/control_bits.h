/* The bits of an event's control word: the output lines the pulse programmer holds for the
 * event's duration.
 *
 *   bits 0 to 3    RF gate of output line 1 to 4 (rf_gate_bit)
 *   bit 4          receiver gate (the acquisition event)
 *   bits 5 to 8    transmitter enable of line 1 to 4 (tx_enable_bit)
 *   bit 16         shaped RF pulse playback
 *   bit 17         gradient table playback
 *   bits 24 to 29  four-channel hardware: RF gates of transmitter lines 5 to 10
 * Line 4 also carries the receiver mixer's oscillator: the acquisition sets bit 3 while the mixer
 * is in use. The bits are named in binfile/layout.h (binfile::control).
 */
#ifndef SEQLIB_CONTROL_BITS_H
#define SEQLIB_CONTROL_BITS_H

#include "binfile/layout.h"

#include <cstdint>

// Gate bit of RF output line 1 to 4 (bit line - 1); 0 for a line outside 1 to 26.
constexpr uint32_t rf_gate_bit(int line)
{
    return (line >= 1 && line <= 26) ? (binfile::control::kRfGateLine1 << (line - 1)) : 0u;
}

// Transmitter-enable bit of output line 1 to 4 (bit line + 4); 0 for a line outside 1 to 26.
constexpr uint32_t tx_enable_bit(int line)
{
    return (line >= 1 && line <= 26) ? (binfile::control::kTxEnableLine1 << (line - 1)) : 0u;
}

#endif
