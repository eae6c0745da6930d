/* Decoding the control word of an event into its named output lines. */
#include "control_word.h"

#include <cstdio>

namespace seqdump {

ControlLines decode_control(uint32_t control, int hardware_type)
{
    ControlLines lines;
    // With the receiver gate set, bit 3 of the low nibble is the mixer rather than an RF gate,
    // e.g. receiver plus 0x9 gives the lowest gate and the mixer.
    lines.receiver = control & kReceiverGateBit;
    lines.rf_gates = control & 0xF;
    if (lines.receiver && (control & 0x8)) {
        lines.mixer = true;
        lines.rf_gates &= ~0x8u;
    }
    // Bits 5 to 8 hold the four TX enables.
    lines.tx_enables = (control >> 5) & 0xF;
    lines.shape_playback = control & kShapePlaybackBit;
    lines.gradient_playback = control & kGradientPlaybackBit;
    uint32_t known = 0xF | kReceiverGateBit | (0xFu << 5) | kShapePlaybackBit | kGradientPlaybackBit;
    // Hardware type 3 adds bits 24 to 29 as further RF gates, placed above the four low gate bits.
    if (hardware_type == 3) {
        lines.rf_gates |= ((control >> 24) & 0x3F) << 4;
        known |= 0x3Fu << 24;
    }
    // Whatever no mask claims is kept, so control_line_names can show it as hex.
    lines.other_bits = control & ~known;
    return lines;
}

std::vector<std::string> control_line_names(const ControlLines &lines)
{
    // Names come in a fixed order: RF gates, receiver, mixer, TX enables, playback lines, then
    // leftover bits.
    std::vector<std::string> names;
    for (int line = 1; line <= kMaxRfLine; ++line) {
        if (lines.gate(line)) names.push_back("RF gate " + std::to_string(line));
    }
    if (lines.receiver) names.emplace_back("receiver gate");
    if (lines.mixer) names.emplace_back("mixer (line 4)");
    for (int line = 1; line <= 4; ++line) {
        if (lines.enable(line)) names.push_back("TX enable " + std::to_string(line));
    }
    if (lines.shape_playback) names.emplace_back("shaped-pulse playback");
    if (lines.gradient_playback) names.emplace_back("gradient playback");
    if (lines.other_bits) {
        char text[32];
        std::snprintf(text, sizeof text, "bits 0x%X", lines.other_bits);
        names.emplace_back(text);
    }
    return names;
}

}  // namespace seqdump
