// Gradient specs, axis selection and the gradient pulse with its table rows and events.
#include "seqlib/gradient_pulse.h"

#include "seqlib/control_bits.h"
#include "seqlib/error_codes.h"
#include "event_writer.h"
#include "seqlib/events.h"
#include "table_memory.h"

#include <climits>
#include <cmath>

namespace {

constexpr double kAxisEventUs = 0.5;
constexpr double kAddressEventUs = 5.5;
constexpr double kRowsEventUs = 4.0;
constexpr double kFixedEventsUs = 9.5;  // the address and rows events

uint32_t table_rows[binfile::value::kMaxGradientRows * GRADIENT_AXES];

bool has_samples(const GradientSpec *spec)
{
    return spec->shape != nullptr && spec->shape->count >= 1 && spec->shape->count <= SHAPE_MAX_SAMPLES;
}

// Fills the rows of the selected axes and returns the row count R (0 after an error). Only the
// first R rows are appended to the table memory, so only they are filled: a column whose shape has
// fewer samples holds its last sample down to row R - 1, an axis without a spec holds 0.
int fill_table_rows()
{
    int rows = 0;
    bool any = false;
    for (const GradientSpec *spec : seq_gradients.selected) {
        if (spec == nullptr) continue;
        any = true;
        if (!has_samples(spec)) {
            seq_error(SEQ_ERR_SHAPE_EMPTY);
            return 0;
        }
        if (spec->shape->count > rows) rows = spec->shape->count;
    }
    if (!any) {
        seq_error(SEQ_ERR_SHAPE_EMPTY);
        return 0;
    }
    for (int word = 0; word < GRADIENT_AXES * rows; ++word) table_rows[word] = 0;
    for (int axis = 0; axis < GRADIENT_AXES; ++axis) {
        const GradientSpec *spec = seq_gradients.selected[axis];
        if (spec == nullptr) continue;
        const Shape &shape = *spec->shape;
        const int column = seq_gradients.axis[axis].column;
        for (int row = 0; row < rows; ++row) {
            const int32_t sample = shape.samples[row < shape.count ? row : shape.count - 1];
            table_rows[GRADIENT_AXES * row + column] = static_cast<uint32_t>(sample);
        }
    }
    return rows;
}

void fill_spec(GradientSpec *spec, const Shape *shape, int line, int amplitude)
{
    *spec = GradientSpec{GRADIENT_SPEC_MARKER, line, amplitude, shape};
}

}  // namespace

void make_gradient(GradientSpec *spec, const Shape *shape, int amplitude)
{
    fill_spec(spec, shape, -1, amplitude);
}

void make_gradient_line(GradientSpec *spec, const Shape *shape, int line)
{
    fill_spec(spec, shape, line, 0);
}

void make_gradient_line_amplitude(GradientSpec *spec, const Shape *shape, int line, int amplitude)
{
    fill_spec(spec, shape, line, amplitude);
}

int gradient_x(const GradientSpec *spec)
{
    seq_gradients.selected[0] = spec;
    return 0;
}

int gradient_y(const GradientSpec *spec)
{
    seq_gradients.selected[1] = spec;
    return 0;
}

int gradient_z(const GradientSpec *spec)
{
    seq_gradients.selected[2] = spec;
    return 0;
}

int gradient_pulse(double duration_us)
{
    const int rows = fill_table_rows();
    if (rows == 0) return 0;
    const int address = table_append(table_rows, GRADIENT_AXES * rows);
    if (address < 0) {
        seq_error(SEQ_ERR_TABLE_MEMORY_FULL);
        return 0;
    }

    int axis_events = 0;
    for (int axis = 0; axis < GRADIENT_AXES; ++axis) {
        const GradientSpec *spec = seq_gradients.selected[axis];
        if (spec == nullptr) continue;
        if (spec->line >= 0) {
            set_control(binfile::op::kGradientLineX + axis, 1u << (spec->line & 31));
        } else {
            set_control(seq_gradients.axis[axis].amplitude_opcode, static_cast<uint32_t>(spec->amplitude));
        }
        put_event(0, kAxisEventUs);
        ++axis_events;
    }
    const double s_us = kAxisEventUs * axis_events;

    const double playback_us = duration_us - s_us - kFixedEventsUs;
    const double row_ticks = std::trunc(playback_us * seq_events.clock_mhz / rows);
    // Written so that a duration that is not a number counts as too short.
    if (!(row_ticks >= GRADIENT_MIN_ROW_TICKS)) {
        seq_error(SEQ_ERR_SHAPE_TIME_TOO_SHORT);
        return 0;
    }
    if (row_ticks > static_cast<double>(INT32_MAX)) {
        seq_error(SEQ_ERR_EVENT_TOO_LONG);
        return 0;
    }
    const int32_t n = static_cast<int32_t>(row_ticks);
    const double remainder_us = playback_us - static_cast<double>(n) * rows / seq_events.clock_mhz;

    set_pending(binfile::op::kGradientAddress, static_cast<uint32_t>(address));
    put_event(0, kAddressEventUs);
    set_pending(binfile::op::kGradientRows, static_cast<uint32_t>(rows));
    put_event(0, kRowsEventUs + remainder_us);
    const int cell = claim_event_cell();
    if (cell >= 0) write_event(cell, binfile::control::kGradientPlayback, binfile::op::kPlain, n, 0);

    clear_gradient_selection();
    return 0;
}

int gradient_pulse_x(const GradientSpec *spec, double duration_us)
{
    gradient_x(spec);
    return gradient_pulse(duration_us);
}
