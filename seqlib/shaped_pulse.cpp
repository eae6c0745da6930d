// The shaped RF pulse: loading its samples into the table memory and its events.
#include "seqlib/shaped_pulse.h"

#include "seqlib/config.h"
#include "seqlib/control_bits.h"
#include "seqlib/error_codes.h"
#include "event_writer.h"
#include "seqlib/shape_files.h"
#include "table_memory.h"
#include "whole_numbers.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMinPointTicks = 400;

// The shaped pulse that the next add_event plays.
struct PendingShapedPulse {
    bool pending;
    int table_address;  // table memory index of its samples
    int points;         // samples
};
PendingShapedPulse pending_pulse;

// The 16 phase bits of a sample word: the phase in steps of a turn / 16383, truncated toward zero,
// taken modulo 2^16 before any conversion, so that a phase of any size (a shape file may hold
// any real) gives the bits of its step count instead of overflowing the conversion to int.
// A phase too large to count in steps gives 0.
uint32_t phase_bits(double phase_rad)
{
    const double steps =
        std::trunc(phase_rad / binfile::value::kShapeTurnRadians * binfile::value::kShapePhaseStepsPerTurn);
    if (!std::isfinite(steps)) return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(modulo_power_of_two(steps, 65536.0))) & 0xFFFFu;
}

}  // namespace

void load_rf_shape(RfShape *out, const char *name)
{
    InputFile file;
    if (!open_shape_file(&file, name)) return;

    static double amplitude[SHAPE_FILE_MAX_LINES];
    static double phase[SHAPE_FILE_MAX_LINES];
    int count = 0;
    double largest = 0;
    double values[2];
    bool too_long = false;
    while (read_shape_line(&file, values, 2)) {
        if (count == SHAPE_FILE_MAX_LINES) {
            too_long = true;
            break;
        }
        amplitude[count] = values[0];
        phase[count] = values[1];
        if (std::fabs(values[0]) > largest) largest = std::fabs(values[0]);
        ++count;
    }
    input_close(&file);
    if (count == 0 || too_long) {
        seq_error(SEQ_ERR_SHAPE_NOT_FOUND);
        return;
    }

    static uint32_t words[SHAPE_FILE_MAX_LINES];
    for (int i = 0; i < count; ++i) {
        const int32_t level =
            largest > 0 ? static_cast<int32_t>(amplitude[i] * binfile::value::kShapeFullAmplitude / largest)
                        : 0;
        // The amplitude keeps to its 16 bits so that a negative one cannot spoil the phase.
        words[i] = (phase_bits(phase[i]) << binfile::value::kShapePhaseShift) |
                   (static_cast<uint32_t>(level) & binfile::value::kShapeAmplitudeMask);
    }
    const int address = table_append(words, count);
    if (address < 0) {
        seq_error(SEQ_ERR_TABLE_MEMORY_FULL);
        return;
    }
    *out = RfShape{address, count};
}

int set_shaped_pulse(int table_address, int points)
{
    if (table_address < 0) {
        seq_error(SEQ_ERR_TABLE_MEMORY_FULL);
        return 0;
    }
    if (points < 1) {
        seq_error(SEQ_ERR_SHAPE_EMPTY);
        return 0;
    }
    set_pending(binfile::op::kShapeAddress, static_cast<uint32_t>(table_address));
    count_control();
    pending_pulse = PendingShapedPulse{true, table_address, points};
    return 0;
}

bool shaped_pulse_pending()
{
    return pending_pulse.pending;
}

void clear_shaped_pulse()
{
    pending_pulse = PendingShapedPulse{};
}

void put_shaped_pulse(double duration_us, uint32_t control)
{
    const int points = pending_pulse.points;
    const double play_us = duration_us - 40;
    const double point_ticks = std::trunc(play_us * seq_events.clock_mhz / points);
    // Written so that a duration that is not a number counts as too short.
    if (!(point_ticks >= kMinPointTicks)) {
        seq_error(SEQ_ERR_SHAPE_TIME_TOO_SHORT);
        return;
    }
    if (point_ticks > static_cast<double>(INT32_MAX)) {
        seq_error(SEQ_ERR_EVENT_TOO_LONG);
        return;
    }
    const int32_t n = static_cast<int32_t>(point_ticks);
    const double gap_us = (play_us - static_cast<double>(n) * points / seq_events.clock_mhz) / 2 + 10;

    put_event(control, 10);  // carries opcode 137, set by set_shaped_pulse
    set_pending(binfile::op::kShapePoints, static_cast<uint32_t>(points));
    put_event(control, gap_us);
    const int cell = claim_event_cell();
    if (cell >= 0) {
        write_event(cell, rf_gate_bit(seq_config.rf_line[1]) | binfile::control::kShapePlayback | control,
                    binfile::op::kPlain, n, 0);
    }
    put_event(control, gap_us + 10);
}
