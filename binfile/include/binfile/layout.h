/* The layout of the compiled program file, by name: the 16384-byte memory image of the pulse
 * programmer (4096 little-endian 32-bit words) and the table blocks that follow it, the header
 * words, the cells of the event area, the opcodes and the bits of the control word, and the
 * values and scales that words hold.
 *
 * Numbers only, with no dependency but <cstdint>: the writer of the file (the sequence library
 * and the sequence programs) and its readers (binfile, and seqsim and seqdump through it) name the
 * same words by the same names, and none of them spells a number of this file a second time.
 * Word numbers and cells are int; values that go into words are uint32_t.
 */
#ifndef BINFILE_LAYOUT_H
#define BINFILE_LAYOUT_H

#include <cstdint>

namespace binfile {

// ---- The file: the image, then the table memory in blocks ------------------------------------

inline constexpr int kImageWords = 4096;
inline constexpr int kImageBytes = 4 * kImageWords;  // 16384
inline constexpr int kImageHeaderWords = 512;        // words before the event area

// The table memory (gradient tables, shaped-pulse samples) follows the image in blocks of 2048
// words: the tag 3, the table index of the block's first word, then 2046 table words (the last
// block is filled up with zeros).
inline constexpr int kBlockWords = 2048;
inline constexpr int kBlockBytes = 4 * kBlockWords;  // 8192
inline constexpr int kBlockTableWords = kBlockWords - 2;
inline constexpr uint32_t kBlockTag = 3;
inline constexpr int kBlockTagWord = 0;    // within a block
inline constexpr int kBlockStartWord = 1;  // within a block: table index of its first table word
inline constexpr int kBlockDataWord = 2;   // within a block: the first table word
inline constexpr int kTableMemoryWords = 524288;
inline constexpr int kMaxTableBlocks = (kTableMemoryWords + kBlockTableWords - 1) / kBlockTableWords;  // 257
// The largest file a sound program can have: the image and the blocks of a full table memory.
inline constexpr int kMaxFileBytes = kImageBytes + kMaxTableBlocks * kBlockBytes;  // 2121728

// ---- The event area --------------------------------------------------------------------------

// Cell N covers words 2N and 2N + 1; an event is two cells, four words: control word, opcode,
// duration in clock ticks (signed), argument. Event k (from 0) lies at cell 256 + 2k.
inline constexpr int kEventWords = 4;
inline constexpr int kEventControl = 0;  // word offsets within an event
inline constexpr int kEventOpcode = 1;
inline constexpr int kEventTicks = 2;
inline constexpr int kEventArgument = 3;
inline constexpr int kFirstEventCell = 256;
inline constexpr int kCellBeforeFirstEvent = kFirstEventCell - 2;  // the cell counter of an empty table
inline constexpr int kMaxEvents = 640;
inline constexpr int kLastEventCell = kFirstEventCell + 2 * (kMaxEvents - 1);  // 1534
inline constexpr int kEndEventCell = kLastEventCell + 2;  // first cell past the area: word 3072

// ---- Header and tail words -------------------------------------------------------------------

namespace word {

// Fixed words set at start-up.
inline constexpr int kMagic = 0;   // 0x01020801
inline constexpr int kFixed1 = 1;  // 256
inline constexpr int kFixed2 = 2;  // 240
inline constexpr int kFixed3 = 3;  // 0
inline constexpr int kFixed4 = 4;  // 2400000

// RF (not on four-channel hardware; there see kType3TransmitterWords below). L = RF line 1 to 4.
inline constexpr int kTransmitterTuningBase = 5;  // word 5 + L: 32-bit tuning word of line L
inline constexpr int kMixerTuning = 9;            // the mixer oscillator's tuning word (line 4)
inline constexpr int kRfAmplitudeBase = 13;       // word 13 + L: RF amplitude of line L
inline constexpr int kMixerAmplitude = 17;        // also line 4's RF amplitude
inline constexpr int kReceiverTuning = 28;        // 30-bit tuning word of rows 1, 2, 4
inline constexpr int kReceiverTuningRow3 = 92;
inline constexpr int kReceiverGainBase = 79;  // word 79 + row 1 to 4 (or + receiver): gain code | 0x10000
inline constexpr int kExtraTuning = 34;       // a tuning word no sequence program sets

// Data points SI, in four words.
inline constexpr int kDataPoints = 19;
inline constexpr int kDataPoints2 = 24;
inline constexpr int kDataPoints3 = 89;
inline constexpr int kDataPoints4 = 100;

// The digital filter of receivers 1 to 4.
inline constexpr int kDropPoints1 = 25;  // DropPoints - 1
inline constexpr int kDropPoints2 = 90;
inline constexpr int kDropPoints3 = 94;
inline constexpr int kDropPoints4 = 98;
inline constexpr int kDecimation1 = 26;  // CIC - 1
inline constexpr int kDecimation2 = 91;
inline constexpr int kDecimation3 = 95;
inline constexpr int kDecimation4 = 99;
inline constexpr int kFilterControl1 = 84;  // FilterControl
inline constexpr int kFilterControl2 = 85;
inline constexpr int kFilterControl3 = 86;
inline constexpr int kFilterControl4 = 87;

// Scans and loops.
inline constexpr int kScans = 27;             // NS of the first scan loop
inline constexpr int kFurtherScansBase = 21;  // word 21 + opcode: NS of scan loop 19, 20, ...
inline constexpr int kBufferPoints = 21;      // 2072, the points of one data buffer
inline constexpr int kCleared29 = 29;         // 0
inline constexpr int kDummyScans = 39;        // DS
inline constexpr int kLoopCountSlot0 = 30;    // count - 1 of loop slot 0
inline constexpr int kLoopCountSlot1 = 31;
inline constexpr int kLoopCountSlot2 = 32;
inline constexpr int kLoopCountSlot3 = 33;  // the epilogue's loop
inline constexpr int kLoopCountSlot4 = 106;
inline constexpr int kLoopCountSlot5 = 107;

// Data transfer.
inline constexpr int kPointsPerScan = 88;  // A
inline constexpr int kAccumulate = 101;    // 1 << (receiver channel - 1) when accumulating, else 0
inline constexpr int kFixed102 = 102;      // 10000000

inline constexpr int kShimX = 103;
inline constexpr int kShimY = 104;
inline constexpr int kShimZ = 105;

// Phase list n = 1 to 6: its 64-bit step word in words 478 + 2n (low) and 479 + 2n (high).
inline constexpr int kPhaseListBase = 478;
inline constexpr int kFirstPhaseList = kPhaseListBase + 2;  // 480

inline constexpr int kFormatMarker = 3072;  // 0x10061504; also the end of the event area

// The tail.
inline constexpr int kTableWordCount = 4000;
inline constexpr int kLongLoopMark = 4001;   // 12000 when loop slot 4 or 5 was closed
inline constexpr int kReferenceCell = 4002;  // the cell after the first RF1 pulse, or -1
inline constexpr int kEventClock = 4003;     // ticks per microsecond
inline constexpr int kDwellLow = 4004;       // dwell time (us) as an IEEE double, low word first
inline constexpr int kDwellHigh = 4005;
inline constexpr int kReferenceValueLow = 4006;  // 8-byte reference value, low word first
inline constexpr int kReferenceValueHigh = 4007;
inline constexpr int kHardwareType = 4008;
inline constexpr int kChannelMask = 4009;  // on four-channel hardware the packed receivers
inline constexpr int kForceSetting = 4094;
inline constexpr int kTransferDivider = 4095;  // D

}  // namespace word

// Count words of loop slots 0 to 5 (the opcodes that close those loops are op::kLoopEndBySlot).
// Programs use slots 0, 1, 2, 4, 5; slot 3 is the epilogue's data-transfer loop.
inline constexpr int kLoopSlots = 6;
inline constexpr int kEpilogueLoopSlot = 3;
inline constexpr int kLoopCountWords[kLoopSlots] = {word::kLoopCountSlot0, word::kLoopCountSlot1,
                                                    word::kLoopCountSlot2, word::kLoopCountSlot3,
                                                    word::kLoopCountSlot4, word::kLoopCountSlot5};

// Four-channel hardware (type 3) keeps channel settings in words chosen per transmitter line
// and receiver; a line's RF amplitude lies 8 words after its tuning word.
inline constexpr int kType3TransmitterWords[9] = {6, 7, 8, 9, 44, 46, 56, 58, 68};  // lines 1 to 9
inline constexpr int kType3ReceiverWords[5] = {70, 28, 22, 92, 96};                 // receivers 0 to 4
inline constexpr int kType3TransmitterLines = 9;
inline constexpr int kType3Receivers = 5;
inline constexpr int kType3AmplitudeOffset = 8;

// ---- Values ----------------------------------------------------------------------------------

namespace value {
inline constexpr uint32_t kMagic = 0x01020801;
inline constexpr uint32_t kFixed1 = 256;
inline constexpr uint32_t kFixed2 = 240;
inline constexpr uint32_t kFixed4 = 2400000;
inline constexpr uint32_t kBufferPoints = 2072;
inline constexpr uint32_t kFixed102 = 10000000;
inline constexpr uint32_t kFormatMarker = 0x10061504;
inline constexpr uint32_t kLongLoopMark = 12000;
inline constexpr int32_t kNoReferenceCell = -1;
inline constexpr int kClockStandard = 100;  // ticks per microsecond
inline constexpr int kClockType2 = 40;
inline constexpr int kHardwareType2 = 2;  // the older board: 40 ticks per us, 160/40 MHz DDS clocks
inline constexpr int kHardwareFourChannel = 3;
inline constexpr int kHardwareStandard = 4;  // also any other type
// The DDS clocks that the tuning words count in: a transmitter tuning word is the frequency as a
// fraction of the transmitter clock times 2^32 - 1 (32 bits), a receiver tuning word the same of
// the receiver clock times 2^30 - 1 (30 bits).
inline constexpr double kTransmitterClockHz = 400000000.0;
inline constexpr double kReceiverClockHz = 100000000.0;
inline constexpr double kType2TransmitterClockHz = 160000000.0;
inline constexpr double kType2ReceiverClockHz = 40000000.0;
inline constexpr int kTransmitterTuningBits = 32;
inline constexpr int kReceiverTuningBits = 30;
inline constexpr double kTransmitterTuningFull = 4294967295.0;  // 2^32 - 1
inline constexpr double kReceiverTuningFull = 1073741823.0;     // 2^30 - 1
// The digital filter's words before a filter file is read (words 25, 26, 91 and 84).
inline constexpr uint32_t kDropPointsAtStart = 1;   // DropPoints - 1
inline constexpr uint32_t kDecimationAtStart = 49;  // CIC - 1
inline constexpr uint32_t kFilterControlAtStart = 0;
inline constexpr int kPhaseLists = 6;
inline constexpr int kMaxPhaseSteps = 32;
inline constexpr uint32_t kGainFlag = 0x10000;     // or'ed into every receiver gain code
inline constexpr uint32_t kGainCodeMask = 0xFFFF;  // the code itself
inline constexpr int32_t kFullScale = 32767;       // gradient and shape samples: -32767 to 32767
inline constexpr int kMaxGradientRows = 4096;
inline constexpr int kMaxShapePoints = 4095;
// The argument of an acquisition event: 4 (channel) and 16 (accumulate) in byte G - 1.
inline constexpr uint32_t kAcquireChannel = 4;
inline constexpr uint32_t kAcquireAccumulate = 16;
// The argument of a data transfer: 0x4000 << (G - 1), or'ed with the divider and flags.
inline constexpr uint32_t kTransferChannel1 = 0x4000;
inline constexpr int kTransferChannelShift = 14;
inline constexpr uint32_t kTransferAccumulate = 0x80000;
// The argument of the alternative data set-up (a force setting above 0): the setting | 0x200.
inline constexpr uint32_t kAlternativeSetupFlag = 0x200;
// A shaped RF pulse's sample word in the table memory: the phase in steps of a turn / 16383 in the
// high 16 bits (two's complement), the amplitude in the low 16 bits, 65535 at full scale. A turn
// is 6.283184 radians, as the pulse programmer's software has always written it.
inline constexpr int kShapePhaseShift = 16;
inline constexpr uint32_t kShapeAmplitudeMask = 0xFFFF;
inline constexpr int32_t kShapeFullAmplitude = 65535;
inline constexpr int32_t kShapePhaseStepsPerTurn = 16383;
inline constexpr double kShapeTurnRadians = 6.283184;
}  // namespace value

// ---- Opcodes ---------------------------------------------------------------------------------

namespace op {
inline constexpr uint32_t kPlain = 1;
inline constexpr uint32_t kScanLoopEnd = 2;               // the first scan loop; argument: its start cell
inline constexpr uint32_t kFirstFurtherScanLoopEnd = 19;  // 19, 20, ...: the second, third, ...
inline constexpr uint32_t kLastFurtherScanLoopEnd = 27;
inline constexpr uint32_t kLoopEndSlot0 = 4;  // argument: the first cell of the loop body
inline constexpr uint32_t kLoopEndSlot1 = 8;
inline constexpr uint32_t kLoopEndSlot2 = 16;
inline constexpr uint32_t kLoopEndSlot3 = 32;
inline constexpr uint32_t kLoopEndSlot4 = 191;
inline constexpr uint32_t kLoopEndSlot5 = 192;
inline constexpr uint32_t kLoopEndBySlot[kLoopSlots] = {kLoopEndSlot0, kLoopEndSlot1, kLoopEndSlot2,
                                                        kLoopEndSlot3, kLoopEndSlot4, kLoopEndSlot5};
inline constexpr uint32_t kContinue = 28;  // continue at the cell in the argument
inline constexpr uint32_t kLastEvent = 16384;
// Receiver phase from list 1 to 6 (16 is none of them); by list in kReceiverPhaseByList.
inline constexpr uint32_t kReceiverPhaseList1 = 12;
inline constexpr uint32_t kReceiverPhaseList2 = 13;
inline constexpr uint32_t kReceiverPhaseList3 = 14;
inline constexpr uint32_t kReceiverPhaseList4 = 15;
inline constexpr uint32_t kReceiverPhaseList5 = 17;
inline constexpr uint32_t kReceiverPhaseList6 = 18;
inline constexpr uint32_t kReceiverPhaseByList[value::kPhaseLists] = {
    kReceiverPhaseList1, kReceiverPhaseList2, kReceiverPhaseList3,
    kReceiverPhaseList4, kReceiverPhaseList5, kReceiverPhaseList6};
inline constexpr uint32_t kTransmitterPhaseBase = 57;  // 57 + n: phase from list n, argument the line mask
inline constexpr uint32_t kListLengthBase = 66;        // 66 + n: length - 1 of list n
inline constexpr uint32_t kStepListBase = 107;         // 107 + n: list n steps to its next entry
// Four-channel receiver-phase expansion: 114 + d, 212 + d, 218 + d for lists d + 1.
inline constexpr uint32_t kReceiverPhaseStage1 = 114;
inline constexpr uint32_t kReceiverPhaseStage2 = 212;
inline constexpr uint32_t kReceiverPhaseStage3 = 218;
inline constexpr uint32_t kZeroMemory = 44;
inline constexpr uint32_t kPrologue65 = 65;
inline constexpr uint32_t kPrologue66 = 66;
inline constexpr uint32_t kPrologue81 = 81;
inline constexpr uint32_t kPrologue178 = 178;
inline constexpr uint32_t kSerialControl = 74;
inline constexpr uint32_t kSerialByte = 120;
inline constexpr uint32_t kSerialReplyWait = 121;
inline constexpr uint32_t kDataBufferSetup = 103;
inline constexpr uint32_t kDataBufferSetup104 = 104;
inline constexpr uint32_t kAlternativeDataSetup = 189;
inline constexpr uint32_t kWaitTrigger = 107;
inline constexpr uint32_t kEpilogue = 122;
inline constexpr uint32_t kShapeAddress = 137;
inline constexpr uint32_t kShapePoints = 138;
inline constexpr uint32_t kGradientAddress = 139;
inline constexpr uint32_t kGradientRows = 140;
inline constexpr uint32_t kGradientAmplitudeX = 141;
inline constexpr uint32_t kGradientAmplitudeY = 143;
inline constexpr uint32_t kGradientAmplitudeZ = 144;
inline constexpr uint32_t kStaticOutputBase = 151;  // 151 + i: static output i = 0 to 7
inline constexpr int kStaticOutputs = 8;
inline constexpr uint32_t kStepValuePlusBase = 159;  // 159 + n, 167 + n: step-list value, n = 0 to 7
inline constexpr uint32_t kStepValueMinusBase = 167;
inline constexpr int kStepValues = 8;
inline constexpr uint32_t kGradientLineX = 180;  // argument 1 << line
inline constexpr uint32_t kGradientLineY = 181;
inline constexpr uint32_t kGradientLineZ = 182;
inline constexpr uint32_t kDataTransfer = 131072;  // 0x20000
// Controls the library can set that no sequence program uses.
inline constexpr uint32_t kLibraryControl54 = 54;
inline constexpr uint32_t kLibraryControl96 = 96;
inline constexpr uint32_t kLibraryControl97 = 97;
inline constexpr uint32_t kLibraryControl32768 = 32768;
}  // namespace op

// ---- The control word ------------------------------------------------------------------------

namespace control {
inline constexpr uint32_t kRfGateLine1 = 0x1;  // RF gate of line L = 1 to 4: 1 << (L - 1)
inline constexpr uint32_t kRfGates = 0xF;
inline constexpr uint32_t kMixerLine = 0x8;  // line 4, with the receiver gate: the mixer
inline constexpr uint32_t kReceiverGate = 0x10;
inline constexpr uint32_t kTxEnableLine1 = 0x20;  // transmitter enable of line L: 0x20 << (L - 1)
inline constexpr int kTxEnableShift = 5;
inline constexpr uint32_t kTxEnables = 0xFu << kTxEnableShift;
inline constexpr uint32_t kShapePlayback = 0x10000;
inline constexpr uint32_t kGradientPlayback = 0x20000;
// Four-channel hardware: RF gates of transmitter lines 5 to 10 in bits 24 to 29.
inline constexpr uint32_t kType3RfGateLine5 = 0x1000000;
inline constexpr int kType3RfGateShift = 24;
inline constexpr uint32_t kType3RfGates = 0x3Fu << kType3RfGateShift;
inline constexpr int kMaxRfLine = 10;
}  // namespace control

}  // namespace binfile

#endif
