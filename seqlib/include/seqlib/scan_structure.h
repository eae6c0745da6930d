/* The structure of one scan: its counted loops and its acquisitions, as the library records them
 * in program order, and what they decide about the data transfer.
 *
 * Counted loops: id = loop_begin(count) before the body's first event; the body's last event
 * carries loop_end(id) as the addend of its control word. A program opens at most five loops
 * (error 25 beyond; slots 0, 1, 2, 4, 5 in that order, slot 3 belongs to the epilogue) and closes
 * them in the reverse order. A count of 1 gives no loop instruction; a count of 0 or less drops
 * the body: the events are rewound, the last one becomes a plain event with control 0, and
 * acquisitions inside are forgotten. The counts reach the pulse programmer as count - 1 in header
 * words 30 to 33 (slots 0 to 3) and 106, 107 (slots 4, 5).
 *
 * The structure list (at most 100 loop counts, loop ends and acquisitions; error 26 beyond) gives
 * the points per scan A: acquisitions per scan, counting loop repetitions, times SI (32 when that
 * is 0 or less). A decides the transfer divider D (the smallest power of two with A / D <= 2072)
 * and accumulate mode (A > 8192, or a force setting above 0).
 */
#ifndef SEQLIB_SCAN_STRUCTURE_H
#define SEQLIB_SCAN_STRUCTURE_H

#include "binfile/layout.h"

#include <cstdint>

// The loop slots (binfile::kLoopSlots, the epilogue's binfile::kEpilogueLoopSlot) and the points
// of one data buffer (binfile::value::kBufferPoints) are the file's.
constexpr int MAX_OPEN_LOOPS = 5;
constexpr int STRUCTURE_ENTRIES = 100;
constexpr int MAX_ACQUISITIONS = 31;

enum StructureKind { STRUCTURE_LOOP_COUNT, STRUCTURE_LOOP_END, STRUCTURE_ACQUISITION };

struct LoopSlot {
    int start_cell;  // cell of the body's first event
    int count;
    int id;  // loop id, -1 when the slot was never opened
};

struct StructureEntry {
    int kind;   // StructureKind
    int count;  // loop count of STRUCTURE_LOOP_COUNT
};

struct ScanStructure {
    LoopSlot slots[binfile::kLoopSlots];
    int loops_opened;  // loops opened by the program (slots handed out)
    int next_loop_id;  // grows with every loop_begin, never reset within a process
    StructureEntry structure[STRUCTURE_ENTRIES];
    int structure_count;
    int acquisition_arg_words[MAX_ACQUISITIONS];  // image word of each acquisition's argument
    int acquisitions;                             // acquisitions recorded
    int64_t points_per_scan;                      // A: provisional sum of SI, then the count
    bool accumulate;
    int transfer_divider;  // D
};

extern ScanStructure seq_scan;

// Opens a counted loop whose body starts at the next event; returns its id.
int loop_begin(int count);

// Pending loop-end control for the next event (the body's last); returns 0. Error 1 for an id
// that no loop holds.
int loop_end(int id);

// The library's own:
void scan_structure_reset();

// seq_begin: no points yet, no loop opened, every slot's count 1.
void begin_scan_structure();

// Appends a loop count, loop end or acquisition to the structure list (error 26 when full).
void append_structure_entry(int kind, int count);

// An acquisition event of SI points whose argument lies in image word arg_word; error 11 beyond
// 31 acquisitions (false).
void count_acquisition_points(int data_points);
bool record_acquisition(int arg_word);

// Forgets the acquisitions whose events lie at first_cell or later (a dropped loop body).
void drop_acquisitions_from(int first_cell);

// Acquisitions per scan counting loop repetitions, times data_points; 32 when that is 0 or less.
// Error 34 when it exceeds what the pulse programmer's 32-bit count holds.
int64_t count_scan_points(int data_points);

// The first scan-loop end: A from the structure, the accumulate flag and D.
void plan_data_transfer(int data_points, int force_setup);

// The epilogue's own loop (slot 3) and its count.
void set_epilogue_loop_count(int count);

#endif
