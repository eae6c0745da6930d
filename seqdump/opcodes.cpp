/* Names and kinds of the pulse programmer's opcodes. */
#include "opcodes.h"

namespace seqdump {

namespace {

const char *const kAxisNames[] = {"X", "Y", "Z"};

}  // namespace

// The switch cases are tried before the numbered ranges. The int in the result is the slot, list,
// axis or output number the opcode carries, or 0 where there is none. Anything unmatched is
// Unknown, with its number in the name.
OpcodeInfo describe_opcode(uint32_t op)
{
    const auto n = [](uint32_t v) { return std::to_string(v); };
    switch (op) {
    case 1: return {OpKind::Plain, 0, "-"};
    case 2: return {OpKind::ScanLoopEnd, 0, "scan-loop end"};
    case 4: return {OpKind::LoopEnd, 0, "loop end (slot 0)"};
    case 8: return {OpKind::LoopEnd, 1, "loop end (slot 1)"};
    case 16: return {OpKind::LoopEnd, 2, "loop end (slot 2)"};
    case 32: return {OpKind::LoopEnd, 3, "loop end (slot 3)"};
    case 191: return {OpKind::LoopEnd, 4, "loop end (slot 4)"};
    case 192: return {OpKind::LoopEnd, 5, "loop end (slot 5)"};
    case 28: return {OpKind::Continue, 0, "continue at cell"};
    case 16384: return {OpKind::LastEvent, 0, "last event"};
    case 44: return {OpKind::Prologue, 0, "zero memory"};
    case 65:
    case 66:
    case 81:
    case 178: return {OpKind::Prologue, 0, "prologue " + n(op)};
    case 107: return {OpKind::WaitTrigger, 0, "wait for trigger"};
    case 103: return {OpKind::DataSetup, 0, "data buffer set-up"};
    case 104: return {OpKind::DataSetup, 0, "data buffer set-up 104"};
    case 189: return {OpKind::DataSetup, 0, "alternative data set-up"};
    case 131072: return {OpKind::DataTransfer, 0, "data transfer"};
    case 122: return {OpKind::Epilogue, 0, "epilogue 122"};
    case 137: return {OpKind::ShapeAddress, 0, "shape table address"};
    case 138: return {OpKind::ShapePoints, 0, "shape points"};
    case 139: return {OpKind::GradientAddress, 0, "gradient table address"};
    case 140: return {OpKind::GradientRows, 0, "gradient rows"};
    case 141: return {OpKind::GradientAmplitude, 0, "gradient amplitude X"};
    case 143: return {OpKind::GradientAmplitude, 1, "gradient amplitude Y"};
    case 144: return {OpKind::GradientAmplitude, 2, "gradient amplitude Z"};
    case 74: return {OpKind::Serial, 0, "serial control"};
    case 120: return {OpKind::Serial, 0, "serial byte"};
    case 121: return {OpKind::Serial, 0, "serial reply wait"};
    case 54:
    case 96:
    case 97:
    case 32768: return {OpKind::LibraryControl, 0, "control " + n(op)};
    default: break;
    }
    // Lists 1 to 4 are opcodes 12 to 15 and lists 5 and 6 are 17 and 18, skipping 16, the slot 2
    // loop end. For example, 17 gives 17 - 12 = list 5.
    if (op >= 12 && op <= 18 && op != 16) {
        const int list = op <= 15 ? static_cast<int>(op) - 11 : static_cast<int>(op) - 12;
        return {OpKind::ReceiverPhase, list, "receiver phase, list " + std::to_string(list)};
    }
    // Numbered scan-loop ends 2 to 10; opcode 2 itself is the unnumbered one handled in the
    // switch.
    if (op >= 19 && op <= 27)
        return {OpKind::ScanLoopEnd, static_cast<int>(op) - 17, "scan-loop end " + std::to_string(op - 17)};
    if (op >= 58 && op <= 63)
        return {OpKind::TransmitterPhase, static_cast<int>(op) - 57, "TX phase, list " + n(op - 57)};
    if (op >= 67 && op <= 72)
        return {OpKind::ListLength, static_cast<int>(op) - 66, "length of list " + n(op - 66)};
    if (op >= 108 && op <= 113)
        return {OpKind::StepList, static_cast<int>(op) - 107, "step list " + n(op - 107)};
    // Three blocks of six opcodes stand for receiver phase stages; 214 falls in the 212 block and
    // gives list 3.
    for (uint32_t base : {114u, 212u, 218u}) {
        if (op >= base && op <= base + 5) {
            return {OpKind::ReceiverPhaseStage, static_cast<int>(op - base) + 1,
                    "receiver phase stage " + n(base) + ", list " + n(op - base + 1)};
        }
    }
    if (op >= 180 && op <= 182) {
        const int axis = static_cast<int>(op) - 180;
        return {OpKind::GradientLine, axis, std::string("gradient line ") + kAxisNames[axis]};
    }
    if (op >= 151 && op <= 158)
        return {OpKind::StaticOutput, static_cast<int>(op) - 151, "static output " + n(op - 151)};
    // Both the plus and minus blocks number their lists 0 to 7, while the phase lists above start
    // at 1.
    if (op >= 159 && op <= 166)
        return {OpKind::StepValue, static_cast<int>(op) - 159, "step value +, list " + n(op - 159)};
    if (op >= 167 && op <= 174)
        return {OpKind::StepValue, static_cast<int>(op) - 167, "step value -, list " + n(op - 167)};
    return {OpKind::Unknown, 0, "opcode " + n(op)};
}

// Slots 0 to 3 count in words 30 to 33, and slots 4 and 5 in words 106 and 107.
int loop_slot_count_word(int slot)
{
    return slot <= 3 ? 30 + slot : 106 + (slot - 4);
}

// Opcode 2 uses word 27. Numbered ends use 21 plus the opcode, so 19 reads word 40 and 27 reads
// word 48.
int scan_loop_count_word(uint32_t opcode)
{
    return opcode == 2 ? 27 : 21 + static_cast<int>(opcode);
}

// json_report uses this to decide whether an argument is written signed.
bool argument_is_signed(OpKind kind)
{
    return kind == OpKind::GradientAmplitude;
}

}  // namespace seqdump
