/* The sequence library: everything a sequence program includes.
 *
 *   frame.h              seq_init: start-up, modes, exit check
 *   params.h             parameter getters, units and the listing
 *   errors.h             error codes and messages
 *   config.h             hardware configuration (rf_line, tx_enable_time)
 *   control_bits.h       control-word bits: rf_gate_bit, tx_enable_bit
 *   events.h             the event table: add_event, set_control
 *   phase_lists.h        set_phase_list, phase_control, phase_advance
 *   rf_settings.h        set_frequency, set_rf_amplitude, set_receiver_gain
 *   channels.h           set_channels, set_receiver_channel
 *   acquisition.h        set_data_points, read_filter, acquire, acq_time, acq_lead_time
 *   scan_structure.h     loop_begin, loop_end; the points per scan
 *   program_structure.h  seq_begin, seq_end, set_trigger, set_dummy_scans
 *   gradients.h          shims and the gradient axis map
 *   gradient_pulse.h     make_gradient, gradient_x/y/z, gradient_pulse
 *   shapes.h             built-in shapes
 *   shape_files.h        load_shape
 *   shaped_pulse.h       load_rf_shape, set_shaped_pulse
 *   table_gradients.h    add_table_gradient, gradient_table
 *
 * The library's other headers are its own, and programs do not include them: the run's mode and
 * paths (run_mode.h), the event writer under add_event (event_writer.h), the memory image
 * (image.h), the table memory (table_memory.h) and the program file (program_file.h). Filter
 * files are read by the library below it (filterfile/), and the compiled file's numbers are named
 * in binfile/layout.h.
 *
 * Times are in microseconds unless a name says otherwise (RD is given in milliseconds by the
 * programs), frequencies in MHz, spectral widths in Hz, gains in percent.
 */
#ifndef SEQLIB_SEQLIB_H
#define SEQLIB_SEQLIB_H

#include "seqlib/acquisition.h"
#include "seqlib/channels.h"
#include "seqlib/config.h"
#include "seqlib/control_bits.h"
#include "seqlib/error_codes.h"
#include "seqlib/events.h"
#include "seqlib/frame.h"
#include "seqlib/gradient_pulse.h"
#include "seqlib/gradients.h"
#include "seqlib/params.h"
#include "seqlib/phase_lists.h"
#include "seqlib/program_structure.h"
#include "seqlib/rf_settings.h"
#include "seqlib/scan_structure.h"
#include "seqlib/shape_files.h"
#include "seqlib/shaped_pulse.h"
#include "seqlib/shapes.h"
#include "seqlib/table_gradients.h"

#endif
