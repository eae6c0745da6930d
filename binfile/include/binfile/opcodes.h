/* What the pulse programmer does at an event: the opcode word named and sorted into the kinds that
 * the event listing and the scan run act on (loops, phase lists, gradient and shape playback). */
#ifndef BINFILE_OPCODES_H
#define BINFILE_OPCODES_H

#include <cstdint>
#include <string>

namespace binfile {

enum class OpKind {
    Plain,               // 1: a timed event and nothing else
    Prologue,            // 44, 65, 66, 81, 178: fixed start-up events
    ScanLoopEnd,         // 2, 19 to 27: end of a scan loop; argument = start cell
    LoopEnd,             // 4, 8, 16, 32, 191, 192: end of a counted loop; argument = first body cell
    Continue,            // 28: continue at the cell in the argument
    LastEvent,           // 16384
    ReceiverPhase,       // 12 to 15, 17, 18: receiver phase from list `index`
    ReceiverPhaseStage,  // 114 + d, 212 + d, 218 + d: four-channel receiver-phase expansion
    TransmitterPhase,    // 58 to 63: transmitter phase from list `index` for the lines in the mask
    ListLength,          // 67 to 72: length - 1 of list `index`
    StepList,            // 108 to 113: list `index` steps to its next entry
    WaitTrigger,         // 107
    DataSetup,           // 103, 104, 189
    DataTransfer,        // 131072
    Epilogue,            // 122
    ShapeAddress,        // 137
    ShapePoints,         // 138
    GradientAddress,     // 139
    GradientRows,        // 140
    GradientAmplitude,   // 141, 143, 144: amplitude of physical axis `index` (0 X, 1 Y, 2 Z)
    GradientLine,        // 180 to 182: gradient line select of axis `index`
    Serial,              // 74, 120, 121: serial output of the pulse programmer
    StaticOutput,        // 151 to 158
    StepValue,           // 159 to 174: step-list value
    LibraryControl,      // 54, 96, 97, 32768: controls the library can set without a known use
    Unknown,
};

struct OpcodeInfo {
    OpKind kind = OpKind::Unknown;
    int index = 0;     // list number 1 to 6, loop slot 0 to 5, axis 0 to 2, or output number
    std::string name;  // short name for listings
};

OpcodeInfo describe_opcode(uint32_t opcode);

// Header word that holds count - 1 of a counted loop slot, or the scan count of a scan loop.
int loop_slot_count_word(int slot);
int scan_loop_count_word(uint32_t opcode);

// Whether the argument of this opcode is a signed quantity (gradient amplitudes, step values).
bool argument_is_signed(OpKind kind);

}  // namespace binfile

#endif
