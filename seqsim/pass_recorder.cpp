// Writing down a pass of the scan loop as the spins and the receiver see it (pass_recorder.h).
#include "pass_recorder.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace seqsim {
namespace {

constexpr double kPi = std::numbers::pi;
// A shaped pulse's sample word (binfile/layout.h): the phase in steps of a turn / 16383 in the high
// 16 bits, the amplitude in the low 16.
constexpr double kShapePhaseStepRad =
    binfile::value::kShapeTurnRadians / static_cast<double>(binfile::value::kShapePhaseStepsPerTurn);
constexpr double kShapeFullAmplitude = binfile::value::kShapeFullAmplitude;

}  // namespace

// Each axis with a gradient_line of 0 or more takes its held sample as it stands; an axis with a
// negative gradient_line multiplies the sample by its amplitude word. For example, a negative
// line, amplitude 200 and sample 50 give 10000. The product is formed in 64 bits because scale is
// int64_t.
GradientLevels held_levels(const binfile::ScanRegisters &registers)
{
    GradientLevels levels{};
    for (int a = 0; a < kAxes; ++a) {
        const auto i = static_cast<std::size_t>(a);
        const int64_t scale = registers.gradient_line[i] >= 0 ? 1 : registers.gradient_amplitude[i];
        levels[i] = scale * registers.held_sample[i];
    }
    return levels;
}

// rad_per_s_per_word_ is the field per amplitude word that turns 90 degrees in p90_us at the word
// at_rfa. For example, p90_us 10 and at_rfa 1000 give about 157.08 rad/s per word. A word of 1000
// then gives 1.5708e5 rad/s, which over 10 us is pi/2.
PassRecorder::PassRecorder(const RecorderSettings &settings)
    : settings_(settings), rad_per_s_per_word_((kPi / 2) / (settings.p90_us * 1e-6) / settings.at_rfa)
{
    for (int phase = 0; phase < 4; ++phase) {
        // The cached angles come from the same expression rf_field uses in its general branch with
        // a zero offset, so both paths give the same cosines and sines.
        const double angle = phase * kPi / 2 + 0.0;  // as rf_field forms it
        phase_cos_[static_cast<std::size_t>(phase)] = std::cos(angle);
        phase_sin_[static_cast<std::size_t>(phase)] = std::sin(angle);
    }
}

// Only per-pass state is reset here; notes_ and the polar field cache carry over from pass to
// pass. held_known_ is cleared so the first event of a new pass rebuilds its gradient levels, even
// when the write count equals the last pass's.
void PassRecorder::begin_pass(const binfile::PassStart &start)
{
    timeline_.steps.clear();
    timeline_.windows.clear();
    timeline_.quanta = 0;
    places_.clear();
    run_start_ticks_ = start.run_start_ticks;
    pass_ticks_ = 0;
    // Negative marks that no pulse has been recorded yet, as first_pulse_centre_us() reports it.
    first_pulse_centre_us_ = -1.0;
    data_points_ = 0;
    acquired_ = 0;
    held_known_ = false;
}

// The levels are rebuilt only when the registers' gradient_writes counter has moved since the last
// build in this pass, so a long run of events with unchanged gradients reuses one array.
const GradientLevels &PassRecorder::held_gradient(const binfile::ScanRegisters &registers)
{
    if (!held_known_ || registers.gradient_writes != held_writes_) {
        held_ = held_levels(registers);
        held_writes_ = registers.gradient_writes;
        held_known_ = true;
    }
    return held_;
}

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void throw_no_room()
{
    throw SimulationError("a scan executes more than " + std::to_string(kMaxStepsPerPass) +
                          " events, more than seqsim holds for one scan");
}

void check_room(std::size_t steps)
{
    if (steps >= kMaxStepsPerPass) [[unlikely]] throw_no_room();
}

}  // namespace

void PassRecorder::add_step(int64_t start_ticks, int64_t ticks, const GradientLevels &gradient)
{
    // The step count is checked before the push, so a pass holds at most kMaxStepsPerPass such
    // steps; beyond that the run stops with a SimulationError.
    check_room(timeline_.steps.size());
    TimelineStep step;
    // Ticks are doubled into quanta, so every step is an even number of quanta. run_pass splits a
    // pulse at quanta / 2, and that split then falls exactly on its centre: 3 ticks become 6
    // quanta, played as 3 and 3.
    step.start_quanta = 2 * start_ticks;
    step.quanta = 2 * ticks;
    step.gradient = gradient;
    timeline_.steps.push_back(step);
}

void PassRecorder::add_pulse(int64_t start_ticks, int64_t ticks, const GradientLevels &gradient,
                             double field_x, double field_y, double detuning_hz)
{
    TimelineStep step;
    step.start_quanta = 2 * start_ticks;
    step.quanta = 2 * ticks;
    step.gradient = gradient;
    step.rf = true;
    // us is seconds per tick, despite its name; for example, 100 ticks per microsecond give 1e-8
    // s.
    const double us = 1e-6 / settings_.ticks_per_us;
    step.pulse.duration_s = static_cast<double>(ticks) * us;
    // The flip angle is the field strength times the length. For example, 1.5708e5 rad/s over 10
    // us gives pi/2, a 90 degree pulse.
    const PolarField &polar = polar_field(field_x, field_y);
    step.pulse.nutation_rad = polar.strength * step.pulse.duration_s;
    step.pulse.phase_rad = polar.phase_rad;
    step.pulse.detuning_hz = detuning_hz;
    // start_s counts from the start of the run (run_start_ticks_ plus the offset in the pass),
    // whereas start_quanta counts from the start of the pass.
    step.pulse.start_s = static_cast<double>(run_start_ticks_ + start_ticks) * us;
    timeline_.steps.push_back(step);
    // Only the first pulse of a pass sets the centre, given in microseconds from the pass start.
    // For example, start 1000 ticks, length 300 and 100 ticks per microsecond give 11.5 us.
    if (first_pulse_centre_us_ < 0.0)
        first_pulse_centre_us_ =
            (static_cast<double>(start_ticks) + 0.5 * static_cast<double>(ticks)) / settings_.ticks_per_us;
}

// Fields are matched by their exact bit patterns, so 0.0 and -0.0 make different entries. A hit
// skips hypot and atan2. The returned reference stays valid until a later miss reuses its slot.
const PassRecorder::PolarField &PassRecorder::polar_field(double x, double y)
{
    // A program plays the same few fields pass after pass (a phase cycle's four at most, mostly).
    const uint64_t x_bits = std::bit_cast<uint64_t>(x), y_bits = std::bit_cast<uint64_t>(y);
    for (const PolarField &known : polar_fields_)
        if (known.used && known.x_bits == x_bits && known.y_bits == y_bits) return known;
    // Misses fill the eight slots in turn, so the entry written longest ago is the one replaced.
    PolarField &slot = polar_fields_[next_polar_field_];
    next_polar_field_ = (next_polar_field_ + 1) % polar_fields_.size();
    slot = {true, x_bits, y_bits, std::hypot(x, y), std::atan2(y, x)};
    return slot;
}

bool PassRecorder::rf_field(const binfile::ExecutedEvent &e, double scale, double phase_offset_rad, double *x,
                            double *y, double *detuning_hz)
{
    bool any = false;
    *x = *y = 0.0;
    // 90 degrees in p90_us at the amplitude word at_rfa, linear in the word.
    const double per_word = rad_per_s_per_word_;
    // The gated lines alone, in their order: most events gate none.
    for (uint32_t gates = e.event.lines.rf_gates; gates != 0; gates &= gates - 1) {
        const int line = std::countr_zero(gates) + 1;
        // Bits are visited in rising order, so once one maps above kMaxRfLine every later bit does
        // too.
        if (line > binfile::control::kMaxRfLine) break;
        const binfile::RfLineState state = e.rf_line(line);
        if (!state.gated || (line == 4 && e.event.lines.mixer)) continue;
        int32_t amplitude = state.amplitude;
        // A negative amplitude means no amplitude word has been set. The set holds each note only
        // once, however many events raise it.
        if (amplitude < 0) {
            notes_.insert("RF line " + std::to_string(line) +
                          " has no RF amplitude word; its pulses turn nothing");
            amplitude = 0;
        }
        int phase = state.phase;
        if (phase < 0) {
            notes_.insert("RF line " + std::to_string(line) +
                          " pulses before any phase is set; phase 0 is taken");
            phase = 0;
        }
        const double omega = per_word * amplitude * scale;
        // The cached path applies only to the four plain phases without an offset. A phase of 4 or
        // more goes through the general formula, where its angle simply wraps round.
        if (phase_offset_rad == 0.0 && phase < 4) {
            // The transmitter's four phases, their cosines and sines reckoned once.
            *x += omega * phase_cos_[static_cast<std::size_t>(phase)];
            *y += omega * phase_sin_[static_cast<std::size_t>(phase)];
        } else {
            const double angle = phase * kPi / 2 + phase_offset_rad;
            *x += omega * std::cos(angle);
            *y += omega * std::sin(angle);
        }
        // The detuning is the line's frequency relative to the rotating frame, which is the
        // reference frequency.
        const double detuning =
            settings_.line_frequency_hz[static_cast<std::size_t>(line)] - settings_.reference_frequency_hz;
        // The first gated line sets the detuning for the whole summed field; a later line with
        // another frequency only adds a note.
        if (!any) {
            *detuning_hz = detuning;
        } else if (detuning != *detuning_hz) {
            notes_.insert("RF lines tuned to different frequencies are gated together; they act as one field "
                          "at the first line's frequency");
        }
        any = true;
    }
    return any;
}

// Events become steps in the order they execute. Gradient and shape playback events are left to
// their own callbacks, which add their steps then.
void PassRecorder::on_event(const binfile::ExecutedEvent &e)
{
    if (e.event.lines.gradient_playback) return;  // its rows come with on_gradient_playback
    const GradientLevels &gradient = held_gradient(e.registers);
    // The line states are stored so that on_shape_playback, which comes later, can scale each
    // sample by them and by the gradient held now.
    if (e.event.lines.shape_playback) {
        // Its samples come with on_shape_playback; keep what the lines are now.
        for (int line = 1; line <= binfile::control::kMaxRfLine; ++line) {
            const binfile::RfLineState state = e.rf_line(line);
            const auto l = static_cast<std::size_t>(line);
            shape_.gated[l] = state.gated && !(line == 4 && e.event.lines.mixer);
            shape_.phase[l] = state.phase;
            shape_.amplitude[l] = state.amplitude;
        }
        shape_.gradient = gradient;
        return;
    }
    double x = 0.0, y = 0.0, detuning = 0.0;
    // Most events gate no RF line: they are free precession without asking further.
    if (!e.event.lines.receiver && e.event.lines.rf_gates != 0 && rf_field(e, 1.0, 0.0, &x, &y, &detuning))
        add_pulse(e.start_ticks, e.ticks, gradient, x, y, detuning);
    else
        add_step(e.start_ticks, e.ticks, gradient);
}

// The window's time axis is set here, and its place in the data set is assigned in the order
// windows arrive during the pass.
void PassRecorder::on_receiver_window(const binfile::ReceiverWindow &w)
{
    AcquisitionWindow window;
    // Shifting by the group delay makes point j hold the signal from one group delay before it is
    // put out. For example, data_start 100 us and a group delay of 20 us give a first point at
    // 80e-6 s.
    window.first_point_s = (w.data_start_us - settings_.group_delay_us) * 1e-6;
    window.dwell_s = w.dwell_us * 1e-6;
    window.points = w.points;
    window.receiver_phase = w.phase < 0 ? 0 : w.phase;
    if (w.phase < 0) notes_.insert("an acquisition comes before any receiver phase is set; phase 0 is taken");
    // A negative point count counts as 0, both here and in acquired_.
    const std::size_t points = static_cast<std::size_t>(std::max(w.points, 0));
    acquired_ += points;
    // acquired_ counts this window even when none of its points are stored, so acquired_points()
    // can exceed the data set.
    if (data_points_ >= settings_.data_points) return;  // beyond the data set: not received
    // A window that reaches past the data set is cut. For example, with 1024 data points, 1000
    // already kept and a window of 64, 24 points are kept.
    window.points = static_cast<int>(std::min(points, settings_.data_points - data_points_));
    window.data_offset = data_points_;
    data_points_ += static_cast<std::size_t>(window.points);
    timeline_.windows.push_back(window);
    // places_ records only windows that keep at least part of their points, in the same order as
    // timeline_.windows.
    places_.push_back({w.start_us, w.end_us, w.data_start_us, w.phase});
}

void PassRecorder::on_gradient_playback(const binfile::GradientPlayback &g)
{
    // Each row follows the same scale rule as held_levels, using the playback's own lines and
    // amplitudes.
    auto row_levels = [&](int64_t row) {
        GradientLevels levels{};
        for (int a = 0; a < kAxes; ++a) {
            const auto i = static_cast<std::size_t>(a);
            const int64_t scale = g.line[i] >= 0 ? 1 : g.amplitude[i];
            levels[i] = scale * g.sample(row, a);
        }
        return levels;
    };
    // Rows of equal outputs make one step.
    int64_t row = 0;
    while (row < g.rows) {
        const GradientLevels levels = row_levels(row);
        int64_t end = row + 1;
        while (end < g.rows && row_levels(end) == levels) ++end;
        // A run starts at its first row's start and lasts its row count times ticks_per_row. For
        // example, rows A A B give two steps of 2 rows and 1 row.
        add_step(g.row_start_ticks(row), (end - row) * g.ticks_per_row, levels);
        row = end;
    }
}

void PassRecorder::on_shape_playback(const binfile::ShapePlayback &s)
{
    const double per_word = rad_per_s_per_word_;
    for (int64_t p = 0; p < s.points; ++p) {
        const int32_t word = s.sample_word(p);
        // The low bits of the word give the fraction of full amplitude.
        const double fraction =
            static_cast<double>(static_cast<uint32_t>(word) & binfile::value::kShapeAmplitudeMask) /
            kShapeFullAmplitude;
        // The high bits, taken as signed, are the phase in steps.
        const double phase_rad =
            static_cast<int16_t>(static_cast<uint32_t>(word) >> binfile::value::kShapePhaseShift) *
            kShapePhaseStepRad;
        double x = 0.0, y = 0.0, detuning = 0.0;
        bool any = false;
        for (int line = 1; line <= binfile::control::kMaxRfLine; ++line) {
            const auto l = static_cast<std::size_t>(line);
            if (!shape_.gated[l]) continue;
            // Unset amplitudes and phases (negative values) count as 0 here, without a note.
            const double omega = per_word * std::max(shape_.amplitude[l], 0) * fraction;
            const double angle = std::max(shape_.phase[l], 0) * kPi / 2 + phase_rad;
            x += omega * std::cos(angle);
            y += omega * std::sin(angle);
            // As in rf_field, the first gated line sets the detuning of the sample.
            if (!any) detuning = settings_.line_frequency_hz[l] - settings_.reference_frequency_hz;
            any = true;
        }
        // Sample p starts p whole points after the shape's start, and each sample is its own step
        // or pulse.
        const int64_t start = s.start_ticks + p * s.ticks_per_point;
        if (any)
            add_pulse(start, s.ticks_per_point, shape_.gradient, x, y, detuning);
        else
            add_step(start, s.ticks_per_point, shape_.gradient);
    }
}

// The pass length comes from the machine's end and is not the sum of the steps; it is doubled into
// quanta like the steps.
void PassRecorder::end_pass(const binfile::PassEnd &end)
{
    pass_ticks_ = end.ticks;
    timeline_.quanta = 2 * end.ticks;
}

}  // namespace seqsim
