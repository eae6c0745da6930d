/* The frame of every sequence program: start-up, command line and modes, and the exit check.
 *
 * A sequence program is started by the host in one of two ways:
 *   prog <listing path> get     listing mode: the program registers its parameters and
 *                               par_list_exit writes the listing and ends the process;
 *   prog <parameter file> [nz]  run mode: the parameters are read from the file, the events are
 *                               built and seq_end writes <parameter file without extension>.bin.
 *                               "nz" leaves out the prologue's zeroing instruction.
 *
 * Calling order: seq_init; per parameter one getter and one par_units (params.h); par_list_exit;
 * settings and events; seq_end; return 0. The run's mode and paths are kept in run_mode.h.
 */
#ifndef SEQLIB_FRAME_H
#define SEQLIB_FRAME_H

/* Start-up; must be the first call of a sequence program. Registers the exit check, takes the
 * command line and mode, resets the whole program state, checks the installation folder (error
 * 33), reads the hardware configuration, sets the event and DDS clocks, checks the shims (error
 * 15), sets the gradient axes "xyz", builds the built-in shapes and empties the table memory. */
void seq_init(int argc, const char *const argv[]);

/* Returns the library to the state of a freshly started process, as if no sequence program had
 * run yet: the exit check then does nothing. For test programs that run several sequences in one
 * process; sequence programs never call it. */
void seq_reset_process();

/* Runs at process exit: in run mode, a program that never reached seq_end is reported as error
 * 10001 ("Undefined error"), which leaves the exit status unchanged. */
void seq_exit_check();

#endif
