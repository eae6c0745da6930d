/* Decoding the control word of an event into its named output lines. */
#include "binfile/control_lines.h"

#include <cstdio>

namespace binfile {

// Splits the word into its lines by masks. The mixer bit counts as the mixer only while the
// receiver gate is also set; it is then cleared from rf_gates so it is not listed as an RF gate as
// well. Without the receiver gate it stays an RF gate.
ControlLines decode_control(uint32_t word, int hardware_type)
{
    ControlLines lines;
    lines.receiver = word & control::kReceiverGate;
    lines.rf_gates = word & control::kRfGates;
    if (lines.receiver && (word & control::kMixerLine)) {
        lines.mixer = true;
        lines.rf_gates &= ~control::kMixerLine;
    }
    lines.tx_enables = (word & control::kTxEnables) >> control::kTxEnableShift;
    lines.shape_playback = word & control::kShapePlayback;
    lines.gradient_playback = word & control::kGradientPlayback;
    uint32_t known = control::kRfGates | control::kReceiverGate | control::kTxEnables |
                     control::kShapePlayback | control::kGradientPlayback;
    // On four-channel hardware the extra RF gate bits are shifted to start at bit 4 of rf_gates,
    // and are marked known so they are not left in other_bits.
    if (hardware_type == value::kHardwareFourChannel) {
        lines.rf_gates |= ((word & control::kType3RfGates) >> control::kType3RfGateShift) << 4;
        known |= control::kType3RfGates;
    }
    // Whatever no mask claimed is kept, so unexpected bits still show in the listing.
    lines.other_bits = word & ~known;
    return lines;
}

std::vector<std::string> control_line_names(const ControlLines &lines)
{
    std::vector<std::string> names;
    for (int line = 1; line <= control::kMaxRfLine; ++line) {
        if (lines.gate(line)) names.push_back("RF gate " + std::to_string(line));
    }
    if (lines.receiver) names.emplace_back("receiver gate");
    if (lines.mixer) names.emplace_back("mixer (line 4)");
    for (int line = 1; line <= 4; ++line) {
        if (lines.enable(line)) names.push_back("TX enable " + std::to_string(line));
    }
    if (lines.shape_playback) names.emplace_back("shaped-pulse playback");
    if (lines.gradient_playback) names.emplace_back("gradient playback");
    // All leftover bits are reported together as one hex entry, after the named lines.
    if (lines.other_bits) {
        char text[32];
        std::snprintf(text, sizeof text, "bits 0x%X", lines.other_bits);
        names.emplace_back(text);
    }
    return names;
}

}  // namespace binfile
