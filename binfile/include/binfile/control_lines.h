/* The control word of an event: the output lines it holds for the event's duration, named. */
#ifndef BINFILE_CONTROL_LINES_H
#define BINFILE_CONTROL_LINES_H

#include "binfile/layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace binfile {

struct ControlLines {
    uint32_t rf_gates = 0;    // bit L-1: RF gate of transmitter line L (1 to 4; 5 to 10 on type 3)
    uint32_t tx_enables = 0;  // bit L-1: transmitter enable of line L (1 to 4)
    bool receiver = false;    // receiver gate (acquisition)
    bool mixer = false;       // line 4 carrying the mixer oscillator during an acquisition
    bool shape_playback = false;
    bool gradient_playback = false;
    uint32_t other_bits = 0;  // bits with no meaning to the library

    bool gate(int line) const { return (rf_gates >> (line - 1)) & 1u; }
    bool enable(int line) const { return (tx_enables >> (line - 1)) & 1u; }
};

// Decodes a control word. On four-channel hardware (type 3) bits 24 to 29 are the RF gates of
// lines 5 to 10; elsewhere they are plain bits. Bit 3 together with the receiver gate is the mixer.
ControlLines decode_control(uint32_t control, int hardware_type);

// "RF gate 1", "TX enable 1", "receiver gate", ... in bit order; empty for a word of 0.
std::vector<std::string> control_line_names(const ControlLines &lines);

}  // namespace binfile

#endif
