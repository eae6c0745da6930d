/* The sequence library: everything a sequence program includes.
 *
 *   frame.h              start-up, modes, exit check (with params.h and errors.h)
 *   params.h             parameter getters, units and the listing
 *   errors.h             error codes and messages
 *   config.h             hardware configuration (rf_line, tx_enable_time)
 *   events.h             the event table: add_event, set_control
 *   phase_lists.h        set_phase_list, phase_control, phase_advance
 *   rf_settings.h        set_frequency, set_rf_amplitude, set_receiver_gain
 *   acquisition.h        set_data_points, read_filter, acquire, acq_time, acq_lead_time
 *   program_structure.h  seq_begin, loop_begin, loop_end, seq_end, set_trigger, set_dummy_scans
 *   program_file.h       the compiled .bin file
 *   gradients.h          shims and the gradient axis map
 *   gradient_pulse.h     make_gradient, gradient_x/y/z, gradient_pulse
 *   shapes.h             built-in shapes and load_shape
 *   shaped_pulse.h       load_rf_shape, set_shaped_pulse
 *   table_gradients.h    add_table_gradient, gradient_table
 *   table_memory.h       the table memory after the image
 *   image.h              the pulse programmer's memory image
 *
 * Times are in microseconds unless a name says otherwise (RD is given in milliseconds by the
 * programs), frequencies in MHz, spectral widths in Hz, gains in percent.
 */
#ifndef SEQLIB_SEQLIB_H
#define SEQLIB_SEQLIB_H

#include "acquisition.h"
#include "config.h"
#include "errors.h"
#include "events.h"
#include "frame.h"
#include "gradient_pulse.h"
#include "gradients.h"
#include "image.h"
#include "params.h"
#include "phase_lists.h"
#include "program_file.h"
#include "program_structure.h"
#include "rf_settings.h"
#include "shaped_pulse.h"
#include "shapes.h"
#include "table_gradients.h"
#include "table_memory.h"

#endif
