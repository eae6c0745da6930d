/* The run of a sequence program: its command line, its mode and whether it has finished.
 *
 * The host starts a sequence program in one of two ways:
 *   prog <listing path> get     listing mode: the parameters are registered and listed;
 *   prog <parameter file> [nz]  run mode: the parameters are read from the file and the program
 *                               file is written beside it; "nz" leaves out the zeroing event.
 * A person may also ask "prog --version" (seq_init answers it, unless a parameter file of that
 * name is there to be compiled).
 * Only the exact word "get" selects listing mode. seq_init takes the command line; every other
 * part of the library reads the mode and paths from here.
 */
#ifndef SEQLIB_RUN_MODE_H
#define SEQLIB_RUN_MODE_H

constexpr int SEQ_PATH_CHARS = 4095;  // longest parameter path kept (a longer one is unusable)
constexpr int SEQ_MODE_CHARS = 511;   // longest mode argument kept

struct RunMode {
    bool started;                         // seq_init has run in this process
    bool listing_mode;                    // the mode argument was exactly "get"
    bool zeroing;                         // cleared by the mode argument "nz"
    bool finished;                        // seq_end has written the program
    int argument_count;                   // argc, program name included
    char param_path[SEQ_PATH_CHARS + 1];  // first argument, or empty
    bool param_path_too_long;             // the first argument did not fit: nothing is read or written
    char mode_argument[SEQ_MODE_CHARS + 1];
};

extern RunMode seq_run;

// The state of a process that has not started a run.
void run_mode_reset();

// Takes the command line: the parameter path, the mode argument and the mode.
void take_command_line(int argc, const char *const argv[]);

// seq_end has written the program: the exit check has nothing to report.
void mark_run_finished();

#endif
