// The command line, mode and progress of the run.
#include "run_mode.h"

#include <cstring>

RunMode seq_run;

void run_mode_reset()
{
    seq_run = RunMode{};
    seq_run.zeroing = true;
}

void take_command_line(int argc, const char *const argv[])
{
    seq_run.started = true;
    seq_run.argument_count = argc;
    if (argc >= 2 && argv[1] != nullptr) {
        if (strlen(argv[1]) > SEQ_PATH_CHARS) {
            // Cutting a path would read or write another file; keep none instead.
            seq_run.param_path_too_long = true;
        } else {
            strcpy(seq_run.param_path, argv[1]);
        }
    }
    if (argc >= 3 && argv[2] != nullptr) {
        strncpy(seq_run.mode_argument, argv[2], SEQ_MODE_CHARS);
        seq_run.mode_argument[SEQ_MODE_CHARS] = '\0';
    }
    seq_run.listing_mode = strcmp(seq_run.mode_argument, "get") == 0;
    if (!seq_run.listing_mode && strcmp(seq_run.mode_argument, "nz") == 0) seq_run.zeroing = false;
}

void mark_run_finished()
{
    seq_run.finished = true;
}
