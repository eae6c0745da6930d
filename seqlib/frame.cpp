// Start-up of a sequence program and the check made when it exits.
#include "frame.h"

#include "acquisition.h"
#include "config.h"
#include "events.h"
#include "gradients.h"
#include "image.h"
#include "install_path.h"
#include "phase_lists.h"
#include "program_file.h"
#include "program_structure.h"
#include "rf_settings.h"
#include "shapes.h"
#include "table_gradients.h"
#include "table_memory.h"

#include <cstdlib>
#include <cstring>

FrameState seq_frame;

namespace {

bool exit_check_registered = false;

void exit_check_at_exit()
{
    seq_exit_check();
}

}  // namespace

void seq_reset_process()
{
    seq_frame = FrameState{};
    seq_frame.zeroing = true;
    errors_reset();
    params_reset();
    config_reset();
    image_reset();
    events_reset();
    phase_lists_reset();
    rf_settings_reset();
    acquisition_reset();
    structure_reset();
    program_file_reset();
    table_reset();
    gradients_reset();
    shapes_reset();
    table_gradients_reset();
}

void seq_init(int argc, const char *const argv[])
{
    if (!exit_check_registered) {
        atexit(exit_check_at_exit);
        exit_check_registered = true;
    }
    // A program runs seq_init once, so everything starts from the process-start state here.
    seq_reset_process();
    seq_frame.started = true;

    seq_frame.argument_count = argc;
    if (argc >= 2 && argv[1] != nullptr) {
        if (strlen(argv[1]) > SEQ_PATH_CHARS) {
            // Cutting a path would read or write another file; keep none instead.
            seq_frame.param_path_too_long = true;
        } else {
            strcpy(seq_frame.param_path, argv[1]);
        }
    }
    if (argc >= 3 && argv[2] != nullptr) {
        strncpy(seq_frame.mode_argument, argv[2], SEQ_MODE_CHARS);
        seq_frame.mode_argument[SEQ_MODE_CHARS] = '\0';
    }

    seq_frame.listing_mode = strcmp(seq_frame.mode_argument, "get") == 0;
    if (!seq_frame.listing_mode && strcmp(seq_frame.mode_argument, "nz") == 0) {
        seq_frame.zeroing = false;
    }

    // Without its installation folder a program would compile with every default and the fallback
    // filter, for hardware that may not be there. A missing file inside the folder keeps its own
    // fallback.
    char problem[4200];
    if (tessora_root_check(problem, sizeof problem) != 0) {
        seq_error_detail(SEQ_ERR_NO_INSTALLATION, "%s", problem);
        return;
    }
    read_system_cfg();
    set_event_clock();
    set_dds_clocks();
    set_shims(seq_config.shim[0], seq_config.shim[1], seq_config.shim[2]);
    set_gradient_axes("xyz");
    init_default_shapes();
}

void seq_exit_check()
{
    if (seq_frame.started && !seq_frame.listing_mode && !seq_frame.finished) {
        seq_error(SEQ_ERR_UNFINISHED);
    }
}
