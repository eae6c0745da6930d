/* What the scan machine reports while it runs passes of the scan loop, and the interface of those
 * who watch: a timeline to print (seqdump), a signal to simulate, a test that measures timing.
 *
 * Every executed event is reported in time order (on_event), and after it, for the same event,
 * what it does beyond holding its lines: the receiver window of an acquisition, a gradient
 * register change, a gradient table or shaped pulse played. Times are clock ticks from the start
 * of the pass (the start of its trigger point); a pass starts where the previous one ended
 * (PassStart::run_start_ticks), a wait for the external trigger not counted. Registers (phase
 * lists, phase registers, gradient amplitudes and held outputs) carry over from pass to pass.
 */
#ifndef BINFILE_SCAN_OBSERVER_H
#define BINFILE_SCAN_OBSERVER_H

#include "binfile/event_table.h"
#include "binfile/layout.h"
#include "binfile/loop_counter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace binfile {

inline constexpr int kGradientAxes = 3;  // physical axes X, Y, Z

// The registers of the pulse programmer as an event starts, its own opcode applied.
struct ScanRegisters {
    std::array<int, control::kMaxRfLine + 1> tx_phase{};  // [line]: transmitter phase 0 to 3, -1 unset
    std::array<int, control::kMaxRfLine + 1> tx_list{};   // [line]: the list that phase came from, 0 none
    int rx_phase = -1;                                    // receiver phase 0 to 3, -1 unset
    int rx_list = 0;
    std::array<int, value::kPhaseLists + 1> list_step{};      // [list]: the step each list is at
    std::array<int32_t, kGradientAxes> gradient_amplitude{};  // amplitude registers (opcodes 141, 143, 144)
    std::array<int, kGradientAxes>
        gradient_line{};  // line switched (opcodes 180 to 182), -1: amplitude drives
    std::array<int32_t, kGradientAxes> held_sample{};  // table sample of the last row played
    int64_t gradient_address = -1, gradient_rows = 0, shape_address = -1, shape_points = 0;
    // Counts the writes to the gradient amplitudes, lines and held samples: a watcher that saw the
    // same count earlier in the pass may keep what it made of them.
    uint64_t gradient_writes = 0;

    // Output of a gradient axis: amplitude x held sample / 32767 (a switched line counts 1).
    double gradient_output(int axis) const;
};

// One RF line during an event.
struct RfLineState {
    bool gated = false;      // RF gate on
    bool enabled = false;    // transmitter enable on
    int phase = -1;          // transmitter phase 0 to 3 (x 90 degrees), -1 unset
    int phase_list = 0;      // the list it came from, 0 none
    int32_t amplitude = -1;  // the line's RF amplitude word in the header, -1 when it has none
};

struct PassStart {
    int pass = 1;                                          // from 1
    int64_t run_start_ticks = 0;                           // from the start of the first pass run
    std::array<double, kGradientAxes> gradient_outputs{};  // held over from the previous pass
};

struct PassEnd {
    int pass = 1;
    int64_t ticks = 0;  // length of the pass: trigger point to the end of the scan-loop end event
    int64_t run_end_ticks = 0;
};

struct ExecutedEvent {
    std::size_t index;  // into EventTable::events
    const Event &event;
    int pass;
    int64_t start_ticks;       // from the start of the pass
    int64_t ticks;             // length; a playback lasts its rows (or points) x ticks per row
    uint32_t phase_set_lines;  // bit L-1: this event's opcode took line L's phase from a list
    const ScanRegisters &registers;
    const LoopCounter &loop_counter;
    const std::array<int32_t, control::kMaxRfLine + 1> &rf_amplitudes;

    int64_t end_ticks() const { return start_ticks + ticks; }
    RfLineState rf_line(int line) const;
    // The counted loops around the event, outermost first, with their passes.
    std::vector<LoopPass> loops() const { return loop_counter.passes(event.cell); }
};

// An acquisition event (receiver gate on). Times in microseconds from the start of the pass.
struct ReceiverWindow {
    const Event &event;
    int64_t start_ticks = 0, end_ticks = 0;
    int32_t points = 0;  // SI (word 19)
    double dwell_us = 0;
    double start_us = 0, end_us = 0, duration_us = 0;
    double data_us = 0;        // SI x dwell, the kept points at the end of the event (0 if not finite)
    double lead_us = 0;        // duration - data: filter overhead and dropped points
    double data_start_us = 0;  // the data window: the last data_us of the event
    double centre_us = 0;      // the centre of the data window: the echo point
    int phase = -1;            // receiver phase 0 to 3, -1 unset
    int phase_list = 0;        // the list it came from
    int channel = 0;           // receiver channel from the argument, 0 when it names none
    bool accumulate = false;

    // Start of point k's dwell (k from 0 to SI - 1).
    double point_us(int64_t k) const { return data_start_us + static_cast<double>(k) * dwell_us; }
};

// A gradient amplitude (141, 143, 144) or line select (180 to 182) outside a playback: the
// output of the axis changes at once.
struct GradientSetting {
    int axis;
    int64_t ticks;
    int32_t amplitude;
    int line;       // -1 when the amplitude drives the axis
    double output;  // the axis's output from then on
};

// A gradient table played: `rows` rows of `ticks_per_row` each; during row r axis a puts out
// output(r, a), and after the playback holds the last row's output.
struct GradientPlayback {
    const Event &event;
    int64_t start_ticks;        // the playback event's start
    int64_t setup_start_ticks;  // start of the set-up events just before it, or start_ticks
    uint32_t setup_axes;        // bit a: axis a's amplitude or line came with those set-up events
    int64_t table_address, rows, ticks_per_row;
    std::array<int32_t, kGradientAxes> amplitude;
    std::array<int, kGradientAxes> line;  // -1 when the amplitude drives the axis
    std::span<const int32_t> table;       // the table memory

    int64_t end_ticks() const { return start_ticks + rows * ticks_per_row; }
    int64_t row_start_ticks(int64_t row) const { return start_ticks + row * ticks_per_row; }
    int32_t sample(int64_t row, int axis) const
    {
        return table[static_cast<std::size_t>(table_address + 3 * row + axis)];
    }
    double scale(int axis) const;  // the amplitude, or 1 for a switched line
    double output(int64_t row, int axis) const;
};

// A shaped RF pulse played: `points` table words of `ticks_per_point` each, as stored (phase
// steps in the high 16 bits, amplitude in the low 16).
struct ShapePlayback {
    const Event &event;
    int64_t start_ticks;
    int64_t table_address, points, ticks_per_point;
    std::span<const int32_t> table;

    int32_t sample_word(int64_t point) const
    {
        return table[static_cast<std::size_t>(table_address + point)];
    }
};

class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // Whether to be told this pass's events at all; an observer of one pass skips the others.
    virtual bool wants_pass(int pass) { return pass > 0; }
    virtual void begin_pass(const PassStart &) {}
    virtual void on_event(const ExecutedEvent &) {}
    virtual void on_receiver_window(const ReceiverWindow &) {}
    virtual void on_gradient_setting(const GradientSetting &) {}
    virtual void on_gradient_playback(const GradientPlayback &) {}
    virtual void on_shape_playback(const ShapePlayback &) {}
    virtual void end_pass(const PassEnd &) {}
};

}  // namespace binfile

#endif
