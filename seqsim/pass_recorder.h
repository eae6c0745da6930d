/* seqsim's observer of the scan machine: it writes down one pass of the scan loop as the spins
 * and the receiver see it (timeline.h).
 *
 * Every executed event becomes a step of its length. An event that gates RF becomes a hard pulse:
 * its flip angle on resonance is 90 degrees x (length / p90_us) x (amplitude word / at_rfa) of the
 * sample, its phase the transmitter phase of the line (0, 90, 180, 270 degrees), its frequency the
 * line's tuning word. Lines gated together add as one field. A gradient playback becomes one step
 * per run of equal rows, with each axis held at amplitude word x table sample; between playbacks
 * each axis holds what the scan machine's registers say. A shaped pulse becomes one hard pulse per
 * sample. An acquisition event becomes a step and a window: point j is put out at the start of its
 * dwell in the data window (the last SI x dwell of the event) and holds the signal the receiver
 * saw one group delay earlier. Only the points that the data set stores are received: a window
 * beyond them is left out, one that reaches beyond them is cut.
 */
#ifndef SEQSIM_PASS_RECORDER_H
#define SEQSIM_PASS_RECORDER_H

#include "seqsim/sample.h"
#include "seqsim/timeline.h"

#include "binfile/scan_observer.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace seqsim {

// What the recorder needs of the program and the instrument, fixed for the run.
struct RecorderSettings {
    int ticks_per_us = 100;
    std::array<double, binfile::control::kMaxRfLine + 1> line_frequency_hz{};  // [line], from its tuning word
    double reference_frequency_hz = 0.0;  // the rotating frame and the receiver
    double group_delay_us = 0.0;
    double p90_us = 10.0;
    double at_rfa = 1.0;
    std::size_t data_points = 0;  // A: the points a scan stores; windows beyond are not received
};

// The most events one pass may execute: its steps are held in memory until the pass is played.
inline constexpr std::size_t kMaxStepsPerPass = 2'000'000;

// An acquisition window as the program places it, for the reports.
struct WindowPlace {
    double event_start_us = 0.0;  // the acquisition event, from the start of the pass
    double event_end_us = 0.0;
    double data_start_us = 0.0;  // the data window: its last SI x dwell
    int receiver_phase = -1;     // as the registers hold it; -1 when never set
};

class PassRecorder : public binfile::ScanObserver {
public:
    explicit PassRecorder(const RecorderSettings &settings);

    void begin_pass(const binfile::PassStart &start) override;
    void on_event(const binfile::ExecutedEvent &e) override;
    void on_receiver_window(const binfile::ReceiverWindow &w) override;
    void on_gradient_playback(const binfile::GradientPlayback &g) override;
    void on_shape_playback(const binfile::ShapePlayback &s) override;
    void end_pass(const binfile::PassEnd &end) override;

    const PassTimeline &timeline() const { return timeline_; }
    // Points the pass's acquisitions take, those beyond the data set included.
    std::size_t acquired_points() const { return acquired_; }
    const std::vector<WindowPlace> &places() const { return places_; }
    int64_t pass_ticks() const { return pass_ticks_; }
    // The centre of the first RF pulse of the pass (microseconds from its start); < 0 when none.
    double first_pulse_centre_us() const { return first_pulse_centre_us_; }
    // Things the simulation had to decide that the user should hear of, each once.
    const std::set<std::string> &notes() const { return notes_; }

private:
    void add_step(int64_t start_ticks, int64_t ticks, const GradientLevels &gradient);
    void add_pulse(int64_t start_ticks, int64_t ticks, const GradientLevels &gradient, double field_x,
                   double field_y, double detuning_hz);
    // The RF field (rad/s, in the line's frame) of the lines an event gates, as x and y; false when
    // it gates none.
    bool rf_field(const binfile::ExecutedEvent &e, double scale, double phase_offset_rad, double *x,
                  double *y, double *detuning_hz);

    // A field's strength and phase, kept for the fields played last.
    struct PolarField {
        bool used = false;
        uint64_t x_bits = 0, y_bits = 0;
        double strength = 0.0, phase_rad = 0.0;
    };
    const PolarField &polar_field(double x, double y);

    // The gradient levels the registers hold, made again only when the machine wrote them.
    const GradientLevels &held_gradient(const binfile::ScanRegisters &registers);

    RecorderSettings settings_;
    double rad_per_s_per_word_ = 0.0;  // 90 degrees in p90_us at the amplitude word at_rfa
    GradientLevels held_{};
    uint64_t held_writes_ = 0;
    bool held_known_ = false;  // within this pass
    std::array<double, 4> phase_cos_{}, phase_sin_{};  // of the transmitter phases 0 to 3
    std::array<PolarField, 8> polar_fields_{};
    std::size_t next_polar_field_ = 0;
    PassTimeline timeline_;
    std::vector<WindowPlace> places_;
    int64_t run_start_ticks_ = 0;
    int64_t pass_ticks_ = 0;
    double first_pulse_centre_us_ = -1.0;
    std::size_t data_points_ = 0;  // points of the windows kept, at most settings_.data_points
    std::size_t acquired_ = 0;
    // A shaped pulse's lines, taken from its playback event until its samples are played.
    struct ShapeLines {
        std::array<bool, binfile::control::kMaxRfLine + 1> gated{};
        std::array<int, binfile::control::kMaxRfLine + 1> phase{};
        std::array<int32_t, binfile::control::kMaxRfLine + 1> amplitude{};
        GradientLevels gradient{};
    } shape_;
    std::set<std::string> notes_;
};

// Gradient levels held by the registers: amplitude word (or 1 for a switched line) x held sample.
GradientLevels held_levels(const binfile::ScanRegisters &registers);

}  // namespace seqsim

#endif
