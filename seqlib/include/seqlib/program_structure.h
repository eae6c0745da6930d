/* The frame around a sequence: prologue, counted loops, the scan loop and the epilogue.
 *
 * A program calls seq_begin(NS), appends its events (with loops and acquisitions) and calls
 * seq_end(50000, 0). seq_begin appends the prologue, whose 1-microsecond trigger point is where
 * every scan starts. seq_end closes the scan loop (inserting the data-transfer set-up and the
 * lengths of the used phase lists), appends the epilogue that transfers the data and idles, and
 * then writes the program file (program_file.h).
 *
 * The counted loops inside a scan and the points per scan that decide the data transfer are
 * scan_structure.h's.
 */
#ifndef SEQLIB_PROGRAM_STRUCTURE_H
#define SEQLIB_PROGRAM_STRUCTURE_H

#include "binfile/layout.h"

#include <cstdint>

constexpr int SCAN_STACK_DEPTH = 8;
constexpr double SCAN_FRAME_US = 27651;  // fixed time of a scan outside the program's events

struct StructureState {
    int scan_stack[SCAN_STACK_DEPTH];  // scan counts of the open scan loops
    int scan_depth;
    uint32_t scan_index;  // opcode of the next scan-loop end: 2, then 19, 20, ...
    int scan_start_cell;  // cell of the trigger point
    int trigger_cell;
    bool first_close;                                // the first scan-loop end is still to come
    int force_setup;                                 // force setting of the data set-up (no program sets it)
    int setup_word;                                  // set-up word used with the force setting
    bool trigger;                                    // wait for the external trigger at every scan
    int static_output[binfile::op::kStaticOutputs];  // -1: unset
};

extern StructureState seq_structure;

void structure_reset();

// Appends the prologue; the first event lies at cell 256.
void seq_begin(int scans);

// Closes the scan loop, appends the epilogue and writes the program file. duration_us is the
// time of one scan outside the program's events, microseconds (the programs pass 50000).
void seq_end(double duration_us, uint32_t control);

// Closes the innermost scan loop with the scan-loop opcode index.
void close_scan_loop(double duration_us, uint32_t control, uint32_t index);

// Trigger on when the text is "yes" in any case.
void set_trigger(const char *text);

// DS: image word 39.
void set_dummy_scans(int scans);

// Static output 0 to 7 set in the prologue (-1: unset); other indexes are ignored.
void set_static_output(int index, int value);
int get_static_output(int index);

#endif
