/* Names and kinds of the pulse programmer's opcodes. */
#include "binfile/opcodes.h"

#include "binfile/layout.h"

namespace binfile {

namespace {

// Indexed by the axis number that describe_opcode derives for GradientLine codes, so 0 is X, 1 is
// Y and 2 is Z, the same axis order the GradientAmplitude codes carry in their index.
const char *const kAxisNames[] = {"X", "Y", "Z"};

}  // namespace

// Checks the exact codes in the switch first, then the receiver phase table, then each numeric
// range in turn, and returns the first match. A code that matches nothing comes back as Unknown
// with its number in the name rather than as an error.
OpcodeInfo describe_opcode(uint32_t code)
{
    // Formats an unsigned code or list number for the display names.
    const auto n = [](uint32_t v) { return std::to_string(v); };
    switch (code) {
    // For LoopEnd the second field is the loop slot 0 to 5, which loop_slot_count_word takes as
    // its slot.
    case op::kPlain: return {OpKind::Plain, 0, "-"};
    case op::kScanLoopEnd: return {OpKind::ScanLoopEnd, 0, "scan-loop end"};
    case op::kLoopEndSlot0: return {OpKind::LoopEnd, 0, "loop end (slot 0)"};
    case op::kLoopEndSlot1: return {OpKind::LoopEnd, 1, "loop end (slot 1)"};
    case op::kLoopEndSlot2: return {OpKind::LoopEnd, 2, "loop end (slot 2)"};
    case op::kLoopEndSlot3: return {OpKind::LoopEnd, 3, "loop end (slot 3)"};
    case op::kLoopEndSlot4: return {OpKind::LoopEnd, 4, "loop end (slot 4)"};
    case op::kLoopEndSlot5: return {OpKind::LoopEnd, 5, "loop end (slot 5)"};
    case op::kContinue: return {OpKind::Continue, 0, "continue at cell"};
    case op::kLastEvent: return {OpKind::LastEvent, 0, "last event"};
    case op::kZeroMemory: return {OpKind::Prologue, 0, "zero memory"};
    // The four prologue codes share one kind and are told apart only by the number in their name.
    case op::kPrologue65:
    case op::kPrologue66:
    case op::kPrologue81:
    case op::kPrologue178: return {OpKind::Prologue, 0, "prologue " + n(code)};
    case op::kWaitTrigger: return {OpKind::WaitTrigger, 0, "wait for trigger"};
    case op::kDataBufferSetup: return {OpKind::DataSetup, 0, "data buffer set-up"};
    case op::kDataBufferSetup104: return {OpKind::DataSetup, 0, "data buffer set-up 104"};
    case op::kAlternativeDataSetup: return {OpKind::DataSetup, 0, "alternative data set-up"};
    case op::kDataTransfer: return {OpKind::DataTransfer, 0, "data transfer"};
    case op::kEpilogue: return {OpKind::Epilogue, 0, "epilogue 122"};
    case op::kShapeAddress: return {OpKind::ShapeAddress, 0, "shape table address"};
    case op::kShapePoints: return {OpKind::ShapePoints, 0, "shape points"};
    case op::kGradientAddress: return {OpKind::GradientAddress, 0, "gradient table address"};
    case op::kGradientRows: return {OpKind::GradientRows, 0, "gradient rows"};
    // The index is the axis, 0 to 2, in the same order as kAxisNames and the GradientLine codes.
    case op::kGradientAmplitudeX: return {OpKind::GradientAmplitude, 0, "gradient amplitude X"};
    case op::kGradientAmplitudeY: return {OpKind::GradientAmplitude, 1, "gradient amplitude Y"};
    case op::kGradientAmplitudeZ: return {OpKind::GradientAmplitude, 2, "gradient amplitude Z"};
    case op::kSerialControl: return {OpKind::Serial, 0, "serial control"};
    case op::kSerialByte: return {OpKind::Serial, 0, "serial byte"};
    case op::kSerialReplyWait: return {OpKind::Serial, 0, "serial reply wait"};
    // These four share one kind and differ only by the number in their name.
    case op::kLibraryControl54:
    case op::kLibraryControl96:
    case op::kLibraryControl97:
    case op::kLibraryControl32768: return {OpKind::LibraryControl, 0, "control " + n(code)};
    default: break;
    }
    // Receiver phase codes are looked up one by one in kReceiverPhaseByList, whose entry list - 1
    // belongs to list number list, from 1 to kPhaseLists.
    for (int list = 1; list <= value::kPhaseLists; ++list) {
        if (code == op::kReceiverPhaseByList[list - 1])
            return {OpKind::ReceiverPhase, list, "receiver phase, list " + std::to_string(list)};
    }
    // Every index below lies far under 2^31.
    const auto index = [code](uint32_t base) { return static_cast<int>(code - base); };
    // Both ends are inclusive. The index and the number in the name are both code -
    // (kFirstFurtherScanLoopEnd - 2), so kFirstFurtherScanLoopEnd + 1 gives 3.
    if (code >= op::kFirstFurtherScanLoopEnd && code <= op::kLastFurtherScanLoopEnd) {
        // 19 ends the second scan loop, 20 the third, ...
        const uint32_t first_loop = op::kFirstFurtherScanLoopEnd - 2;
        return {OpKind::ScanLoopEnd, index(first_loop), "scan-loop end " + n(code - first_loop)};
    }
    // Excludes the base itself and includes base + kPhaseLists, so code - base is a list number
    // from 1 to kPhaseLists, never 0.
    const auto in_lists = [code](uint32_t base) { return code > base && code <= base + value::kPhaseLists; };
    if (in_lists(op::kTransmitterPhaseBase))
        return {OpKind::TransmitterPhase, index(op::kTransmitterPhaseBase),
                "TX phase, list " + n(code - op::kTransmitterPhaseBase)};
    if (in_lists(op::kListLengthBase))
        return {OpKind::ListLength, index(op::kListLengthBase),
                "length of list " + n(code - op::kListLengthBase)};
    if (in_lists(op::kStepListBase))
        return {OpKind::StepList, index(op::kStepListBase), "step list " + n(code - op::kStepListBase)};
    // Unlike in_lists, these ranges start at the base itself, so code == base is list 1 and the
    // index is code - base + 1.
    for (uint32_t base : {op::kReceiverPhaseStage1, op::kReceiverPhaseStage2, op::kReceiverPhaseStage3}) {
        if (code >= base && code < base + value::kPhaseLists) {
            return {OpKind::ReceiverPhaseStage, static_cast<int>(code - base) + 1,
                    "receiver phase stage " + n(base) + ", list " + n(code - base + 1)};
        }
    }
    // The axis indexes kAxisNames, which has three entries, so this inclusive range may span no
    // more than three codes.
    if (code >= op::kGradientLineX && code <= op::kGradientLineZ) {
        const int axis = static_cast<int>(code - op::kGradientLineX);
        return {OpKind::GradientLine, axis, std::string("gradient line ") + kAxisNames[axis]};
    }
    // Half-open range [base, base + count). The subtraction comes only after code >= base, so it
    // cannot wrap.
    const auto in_range = [code](uint32_t base, int count) {
        return code >= base && code - base < static_cast<uint32_t>(count);
    };
    // Static outputs are numbered from 0, unlike the phase lists, which start at 1.
    if (in_range(op::kStaticOutputBase, op::kStaticOutputs))
        return {OpKind::StaticOutput, index(op::kStaticOutputBase),
                "static output " + n(code - op::kStaticOutputBase)};
    // Plus and minus step values get the same kind and the same index, so only the name tells them
    // apart.
    if (in_range(op::kStepValuePlusBase, op::kStepValues))
        return {OpKind::StepValue, index(op::kStepValuePlusBase),
                "step value +, list " + n(code - op::kStepValuePlusBase)};
    if (in_range(op::kStepValueMinusBase, op::kStepValues))
        return {OpKind::StepValue, index(op::kStepValueMinusBase),
                "step value -, list " + n(code - op::kStepValueMinusBase)};
    return {OpKind::Unknown, 0, "opcode " + n(code)};
}

// The slot is used as an index without a check, so it must be the LoopEnd index that
// describe_opcode gives.
int loop_slot_count_word(int slot)
{
    return kLoopCountWords[slot];
}

int scan_loop_count_word(uint32_t opcode)
{
    // The first scan loop's count is at word::kScans. For further loops the raw opcode, not the
    // loop number, is added to kFurtherScansBase.
    return opcode == op::kScanLoopEnd ? word::kScans : word::kFurtherScansBase + static_cast<int>(opcode);
}

bool argument_is_signed(OpKind kind)
{
    // Only gradient amplitudes read their argument as signed; every other kind reads it unsigned.
    return kind == OpKind::GradientAmplitude;
}

}  // namespace binfile
