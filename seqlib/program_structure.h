/* The frame around a sequence: prologue, counted loops, the scan loop and the epilogue.
 *
 * A program calls seq_begin(NS), appends its events (with loops and acquisitions) and calls
 * seq_end(50000, 0). seq_begin appends the prologue, whose 1-microsecond trigger point is where
 * every scan starts. seq_end closes the scan loop (inserting the data-transfer set-up and the
 * lengths of the used phase lists), appends the epilogue that transfers the data and idles, and
 * then writes the program file (program_file.h).
 *
 * Counted loops: id = loop_begin(count) before the body's first event; the body's last event
 * carries loop_end(id) as the addend of its control word. A program opens at most five loops
 * (error 25 beyond) and closes them in the reverse order. A count of 1 gives no loop instruction;
 * a count of 0 or less drops the body: the events are rewound and the last one becomes a plain
 * event with control 0, and acquisitions inside are forgotten.
 *
 * Points per scan A (acquisitions per scan, counting loop repetitions, times SI) decide the
 * transfer divider D (smallest power of two with A / D <= 2072) and accumulate mode (A > 8192).
 */
#ifndef SEQLIB_PROGRAM_STRUCTURE_H
#define SEQLIB_PROGRAM_STRUCTURE_H

#include <cstdint>

constexpr int LOOP_SLOTS = 6;  // slots 0, 1, 2, 4, 5 for programs; 3 for the epilogue
constexpr int MAX_OPEN_LOOPS = 5;
constexpr int STRUCTURE_ENTRIES = 100;
constexpr int SCAN_STACK_DEPTH = 8;
constexpr int STATIC_OUTPUTS = 8;
constexpr double SCAN_FRAME_US = 27651;  // fixed time of a scan outside the program's events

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

struct StructureState {
    LoopSlot slots[LOOP_SLOTS];
    int loops_opened;  // loops opened by the program (slots handed out)
    int next_loop_id;  // grows with every loop_begin
    StructureEntry structure[STRUCTURE_ENTRIES];
    int structure_count;
    int scan_stack[SCAN_STACK_DEPTH];
    int scan_depth;
    int scan_index;       // opcode of the next scan-loop end: 2, then 19, 20, ...
    int scan_start_cell;  // cell of the trigger point
    int trigger_cell;
    bool first_close;         // the first scan-loop end is still to come
    int64_t points_per_scan;  // A
    int transfer_divider;     // D
    bool accumulate;
    int force_setup;                    // force setting of the data set-up (no program sets it)
    int setup_word;                     // set-up word used with the force setting
    bool trigger;                       // wait for the external trigger at every scan
    int static_output[STATIC_OUTPUTS];  // -1: unset
};

extern StructureState seq_structure;

void structure_reset();

// Appends the prologue; the first event lies at cell 256.
void seq_begin(int scans);

// Opens a counted loop whose body starts at the next event; returns its id.
int loop_begin(int count);

// Pending loop-end control for the next event (the body's last); returns 0. Error 1 for an id
// that no loop holds.
int loop_end(int id);

// Closes the scan loop, appends the epilogue and writes the program file. duration_us is the
// time of one scan outside the program's events, microseconds (the programs pass 50000).
void seq_end(double duration_us, uint32_t control);

// Closes the innermost scan loop with the scan-loop opcode index.
void close_scan_loop(double duration_us, uint32_t control, int index);

// Trigger on when the text is "yes" in any case.
void set_trigger(const char *text);

// DS: image word 39.
void set_dummy_scans(int scans);

// Static output 0 to 7 set in the prologue (-1: unset); other indexes are ignored.
void set_static_output(int index, int value);
int get_static_output(int index);

// Appends a loop count, loop end or acquisition to the structure list (error 26 when full).
void append_structure_entry(int kind, int count);

// Acquisitions per scan counting loop repetitions, times SI; 32 when that is 0 or less.
int64_t count_scan_points();

#endif
