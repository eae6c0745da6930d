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

#include "acquisition.h"
#include "channels.h"
#include "config.h"
#include "control_bits.h"
#include "errors.h"
#include "events.h"
#include "frame.h"
#include "gradient_pulse.h"
#include "gradients.h"
#include "params.h"
#include "phase_lists.h"
#include "program_structure.h"
#include "rf_settings.h"
#include "scan_structure.h"
#include "shape_files.h"
#include "shaped_pulse.h"
#include "shapes.h"
#include "table_gradients.h"

#endif
