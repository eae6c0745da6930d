// Start-up of a sequence program and the check made when it exits.
#include "seqlib/frame.h"

#include "seqlib/acquisition.h"
#include "seqlib/channels.h"
#include "seqlib/config.h"
#include "seqlib/error_codes.h"
#include "event_writer.h"
#include "seqlib/gradients.h"
#include "image.h"
#include "install/install_path.h"
#include "seqlib/params.h"
#include "seqlib/phase_lists.h"
#include "program_file.h"
#include "seqlib/program_structure.h"
#include "seqlib/rf_settings.h"
#include "run_mode.h"
#include "seqlib/scan_structure.h"
#include "seqlib/shaped_pulse.h"
#include "seqlib/shapes.h"
#include "seqlib/table_gradients.h"
#include "table_memory.h"

#include "tessora/version.h"

#include <cstdlib>
#include <cstring>

namespace {

bool exit_check_registered = false;

void exit_check_at_exit()
{
    seq_exit_check();
}

}  // namespace

void seq_reset_process()
{
    run_mode_reset();
    errors_reset();
    params_reset();
    config_reset();
    image_reset();
    events_reset();
    clear_shaped_pulse();
    phase_lists_reset();
    rf_settings_reset();
    channels_reset();
    acquisition_reset();
    scan_structure_reset();
    structure_reset();
    program_file_reset();
    table_reset();
    gradients_reset();
    shapes_reset();
    table_gradients_reset();
}

void seq_init(int argc, const char *const argv[])
{
    // Before anything is read or registered: the answer is the version line alone.
    if (tessora_lone_version_request(argc, argv)) exit(tessora_print_version(argv[0]));
    // A program runs seq_init once, so everything starts from the process-start state here.
    seq_reset_process();
    // After the reset, which has written this page already: looked at first, a page never
    // touched is brought in twice, once to read and again to write.
    if (!exit_check_registered) {
        atexit(exit_check_at_exit);
        exit_check_registered = true;
    }
    take_command_line(argc, argv);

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
    if (seq_run.started && !seq_run.listing_mode && !seq_run.finished) {
        seq_error(SEQ_ERR_UNFINISHED);
    }
}
