/* Error codes of the sequence programs and their one message table.
 *
 * The first error prints "Sequence Error <code>" and its message on standard output and ends the
 * process with the code as exit status; the host reads the status to decide whether to load the
 * program file. Codes 1 to 34 come from the library, 900 to 999 from the sequence programs (their
 * own timing checks, with a message given through seq_error_text). Some library errors add a detail
 * to their message line ("Parameter out of range: RFA = 1500 (0 to 1023)"). 10001 is printed by the exit
 * check when a program returns without finishing; it does not change the exit status.
 */
#ifndef SEQLIB_ERRORS_H
#define SEQLIB_ERRORS_H

enum SeqErrorCode {
    SEQ_ERR_TOO_MANY_LOOPS = 1,         // loop_end with an id that no loop holds
    SEQ_ERR_EVENT_TOO_SHORT = 2,        // event shorter than 0.2 microseconds
    SEQ_ERR_MORE_THAN_ONE_CONTROL = 3,  // two controls set for one event
    SEQ_ERR_NO_DATA_POINTS = 4,         // SI below 1 at an acquisition
    SEQ_ERR_SW_NOT_DEFINED = 5,         // spectral width below 0.1 Hz at an acquisition
    SEQ_ERR_ACQ_TIME_TOO_SHORT = 6,     // acquisition event shorter than its points last
    SEQ_ERR_NO_END_EVENTS = 7,          // in the table; never raised
    SEQ_ERR_PULSE_TOO_LONG = 8,         // RF gate on for longer than maxpulse
    SEQ_ERR_SHAPE_NOT_FOUND = 10,
    SEQ_ERR_TOO_MANY_ACQUIRES = 11,  // more than 31 acquisitions
    SEQ_ERR_SHAPE_TIME_TOO_SHORT = 12,
    SEQ_ERR_LIST_ERROR = 13,  // phase list too long, or list number outside 1 to 6
    SEQ_ERR_STEP_LIST_ERROR = 14,
    SEQ_ERR_SHIM_TOO_LARGE = 15,  // configured shim beyond its limit
    // Any other configuration value outside its range: the configuration's one code, under the
    // message of the shims, with a detail that names the key, its value and the range.
    SEQ_ERR_CONFIG_VALUE = 15,
    SEQ_ERR_TOO_MANY_GRADIENTS = 16,
    SEQ_ERR_ZERO_COUNTER = 17,  // in the table; never raised
    SEQ_ERR_TABLE_GRADIENT_TOO_LARGE = 18,
    SEQ_ERR_FREQUENCY_MISSING = 19,        // raised after the program file is written
    SEQ_ERR_RF_AMPLITUDE_MISSING = 20,     // raised after the program file is written
    SEQ_ERR_GAIN_MISSING = 21,             // raised after the program file is written
    SEQ_ERR_TOO_MANY_PARAMETERS = 22,      // more than 100 parameter lines or registrations
    SEQ_ERR_TOO_MANY_EVENTS = 23,          // more than 640 events in the image
    SEQ_ERR_EVENT_TOO_LONG = 24,           // duration beyond the signed 32-bit tick field
    SEQ_ERR_TOO_MANY_LOOPS_OPENED = 25,    // a sixth loop_begin in one program
    SEQ_ERR_STRUCTURE_TOO_LONG = 26,       // more than 100 loop and acquisition entries
    SEQ_ERR_PROGRAM_FILE = 27,             // the .bin could not be created or fully written
    SEQ_ERR_SHAPE_LINE_NOT_A_NUMBER = 28,  // a shape-file line that does not start with a number
    SEQ_ERR_SHAPE_EMPTY = 29,              // a gradient or shaped pulse with no shape sample to play
    SEQ_ERR_TABLE_MEMORY_FULL = 30,        // gradient rows or pulse samples beyond the table memory
    SEQ_ERR_LISTING_FILE = 31,             // the listing or units file could not be created or fully written
    SEQ_ERR_PARAMETER_FILE = 32,           // run mode: the parameter file cannot be opened or read
    SEQ_ERR_NO_INSTALLATION = 33,          // the installation folder does not exist or is not a folder
    SEQ_ERR_PARAMETER_RANGE = 34,          // a value its register or count cannot hold
    SEQ_ERR_UNFINISHED = 10001,            // exit check: the program never reached seq_end
};

/* Reports an error: the first call prints the two lines and ends the process with the code as
 * exit status. Any later call returns at once without output. A code above 9999 without a
 * message of its own prints and returns (the exit check). */
void seq_error(int code);

/* Reports a library error whose message is followed by ": " and the formatted detail (the file,
 * the folder, the parameter and its value), as seq_error does. */
void seq_error_detail(int code, const char *format, ...) __attribute__((format(printf, 2, 3)));

/* Keeps text (cut to 255 characters) as the message of a code from 900 to 999, then reports the
 * code with seq_error. */
void seq_error_text(int code, const char *text);

// The message printed for a code: the table entry, the program's text for 900 to 999, or
// "Undefined error".
const char *seq_error_message(int code);

// Number of seq_error calls so far in this process.
int seq_error_count();

// Forgets earlier errors (process start; for test programs that start several runs).
void errors_reset();

/* What the first error does after printing, in place of ending the process. Sequence programs
 * never set one. A program that runs many sequences in one process (the fuzz targets) sets a
 * handler that leaves the run, for instance by throwing, so that an input the library refuses is
 * not mistaken for a crash. A handler that returns still ends the process with the code; nullptr
 * restores the plain exit. The handler outlives errors_reset and seq_reset_process. */
using SeqErrorExit = void (*)(int code);
void seq_set_error_exit(SeqErrorExit handler);

#endif
