/* The spins of a simulated sample, as extended phase graphs.
 *
 * The magnetisation of each component is a sum of configuration states. A state is labelled by its
 * gradient moment along each physical axis and by its static dephasing time; the transverse
 * magnetisation of an isochromat at position r with inhomogeneous offset d (rad/s) is
 *     M+(r, d) = sum over labels (k, tau) of F(k, tau) exp(i (k.r + d tau)),
 * and Mz likewise with Z(k, tau). Both labels are exact integers: the moment in units of
 * (amplitude word x shape sample) x quantum per axis, the dephasing time in quanta, where a
 * quantum is half a tick of the event clock. States that meet again therefore merge exactly, and a
 * pair of gradient pulses that cancel brings a state back to moment 0 exactly.
 *
 * Free precession shifts every transverse label by the gradient moment and the time of the step,
 * multiplies by the relaxation and the component's own resonance offset, and attenuates each
 * state by diffusion exactly for a constant gradient (the integral of |k(t)|^2). A hard pulse is
 * an exact rotation of each (F+(q), F-(q), Z(q)) triple about the pulse's effective field,
 * including the component's resonance offset.
 *
 * The signal of a state is F times the characteristic function of the spin density (a uniform
 * block of the sample's lengths: a product of sinc functions of k L / 2) and of the inhomogeneous
 * line (a Lorentzian of full width w: exp(-pi w |tau|)), which gives the FID its T2* and each echo
 * its rise and fall.
 */
#ifndef SEQSIM_SPIN_SYSTEM_H
#define SEQSIM_SPIN_SYSTEM_H

#include "seqsim/line_quadrature.h"
#include "seqsim/sample.h"

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace seqsim {

using Complex = std::complex<double>;

// Gradient output of each physical axis while it is held: the amplitude word times the shape
// sample (full scale 32767), an exact integer.
using GradientLevels = std::array<int64_t, kAxes>;

// The label of a configuration state (see the head of this file).
struct StateLabel {
    std::array<int64_t, kAxes> k{};  // gradient moment, (amplitude word x sample) x quanta per axis
    int64_t tau = 0;                 // static dephasing time, quanta
    auto operator<=>(const StateLabel &) const = default;
};

struct ConfigurationState {
    StateLabel label;
    Complex value;
};

// A run that seqsim refuses: one that leaves what the simulation holds exactly (a gradient moment
// beyond 2^63 units), a data set beyond the data link, a scan or a run too long, spins that need
// more configuration states than it holds.
class SimulationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A hard RF pulse, as the rotation at its centre sees it.
struct HardPulse {
    double duration_s = 0.0;    // the whole pulse
    double nutation_rad = 0.0;  // flip angle on resonance
    double phase_rad = 0.0;     // transmitter phase
    double detuning_hz = 0.0;   // the pulse's frequency minus the reference frequency
    double start_s = 0.0;       // from the start of the run: where a detuned line's phase stands
};

// Points at which the transverse signal is wanted during a free precession: count points, the
// first first_s after its start, step_s apart. The signal (the sum of M+ over the sample, before
// the receiver) is added to out[0 .. count-1].
struct PointRun {
    double first_s = 0.0;
    double step_s = 0.0;
    int count = 0;
    Complex *out = nullptr;
};

// The coherence that carries the most signal over a span of time, and when it refocuses.
struct Coherence {
    bool found = false;
    double top_s = 0.0;   // from now: the time at which its dephasing time passes 0
    double weight = 0.0;  // its magnitude there, times the sample's characteristic function
};

// The most configuration states the spins of all components hold at once: some 250 MB as they are
// kept (a label and a value, 48 bytes, and the vectors' room), and a pulse needs room for about
// four times one component's states while it turns them. Realistic runs stay far below: an exact
// CPMG train keeps a handful a component, 1,000 refocusing pulses of 170 degrees breed some 6,500.
inline constexpr std::size_t kMaxConfigurationStates = 4'000'000;

class SpinSystem {
public:
    // quantum_s: the time unit of the labels (half an event-clock tick). resonance_offset_hz: the
    // sample's resonance minus the reference frequency of the rotating frame, to which each
    // component adds its own offset. Every component starts at equilibrium. A pulse after which
    // the components hold more than max_states states throws SimulationError.
    SpinSystem(const Sample &sample, double quantum_s, double resonance_offset_hz,
               std::size_t max_states = kMaxConfigurationStates);

    // Free precession for `quanta` with the gradient held at `levels`. Before the step, the
    // signal at the times of `runs` (0 to the step's length from now) is added to their outputs.
    // With offsets = false the components' own resonance offsets are left out: the halves around a
    // pulse's rotation, which includes them.
    void precess(int64_t quanta, const GradientLevels &levels, std::span<const PointRun> runs = {},
                 bool offsets = true);

    // The rotation of a hard pulse, applied at once (the runner puts half the pulse's duration of
    // precession on each side of it).
    void rotate(const HardPulse &pulse);

    // The signal now: the sum of M+ over the sample.
    Complex transverse_signal() const;
    // The mean longitudinal magnetisation over the sample now.
    double longitudinal_signal() const;

    // Among the coherences of every component, the one with the largest signal between from_s
    // and to_s from now (levels held constant), and the time at which it refocuses.
    Coherence strongest_coherence(double from_s, double to_s) const;

    std::size_t state_count() const;
    double quantum_s() const { return quantum_s_; }

private:
    static constexpr int kWholeLine = -2;
    static constexpr int kLineCentre = -1;  // group_function's index of the centre group

    // The relaxation and resonance-offset factors of one length of free precession.
    struct StepFactors {
        int64_t quanta = -1;
        bool offsets = true;
        Complex transverse;   // exp(-t/T2) exp(i omega t)
        double longitudinal;  // exp(-t/T1)
    };

    struct ComponentState {
        Component params;
        double omega_rad_s = 0.0;  // resonance offset from the reference frequency
        // The part of the line these states stand for: the whole Lorentzian, or with the line
        // split into offset groups, its centre or one of its Gaussian groups (line_quadrature.h),
        // whose spins the pulses turn at the group's node.
        int line_group = kWholeLine;
        double line_node_rad_s = 0.0;
        double epsilon = 0.0;      // states of this magnitude or less are dropped
        // The F+ states, sorted by label, kept lazily: a state's label is its stored label plus
        // f_shift and its value its stored value times f_scale, so that free precession touches
        // only the states that diffusion attenuates one by one (those with a gradient moment).
        std::vector<ConfigurationState> f;
        StateLabel f_shift;
        Complex f_scale{1.0, 0.0};
        // The Z states of labels above 0 (those below are their conjugates), sorted, their values
        // times z_scale; and the state of label 0, the mean longitudinal magnetisation.
        std::vector<ConfigurationState> z;
        double z_scale = 1.0;
        Complex z0;
        std::array<StepFactors, 16> factors{};  // by length, hashed to a set of four
        mutable double point_step_s = -1.0;     // the spacing of the last points asked for,
        mutable Complex point_ratio;            // and the factor from one to the next;
        mutable double first_point_s = std::numeric_limits<double>::quiet_NaN();  // the last first point asked for,
        mutable Complex first_point;            // and its factor (first_point_factor)
    };

    double sample_function(const std::array<double, kAxes> &k_rad_per_m) const;
    Complex line_factor(const ComponentState &c, double tau_s) const;
    // A state as a group of the line sums it at the points: its dephasing time, its value times the
    // sample's function, and its diffusion rate D |k|^2.
    struct GroupedState {
        double tau_s;
        Complex value;
        double dk2;
    };
    GroupedState grouped_state(const ComponentState &c, const ConfigurationState &s) const;
    // The states of c from `first` on that share its moment, [first, end), and among them [from, to)
    // those whose line factor comes within reach_s of the run's points (all of them without a line).
    struct MomentRun {
        std::size_t end, from, to;
    };
    MomentRun moment_run(const ComponentState &c, std::size_t first, const PointRun &run, double last_s,
                         double reach_s) const;
    // The first point of the run at or after a state's top (tau + t = 0); run.count when none is.
    static int first_point_at_top(const PointRun &run, double tau_s);
    // The points of the run within reach_s of a state's top, [from, to]; false when there are none.
    static bool points_within_reach(const PointRun &run, double tau_s, double reach_s, int &from, int &to);
    // Nodes whose signal add_lanes_signal takes together, at most kLanes at once: the whole line,
    // no gradient, the same diffusion coefficient, states to sum.
    static constexpr std::size_t kLanes = 4;
    // exp((-1/T2 + i omega) first_s): the relaxation and offset of a run's first point.
    static Complex first_point_factor(const ComponentState &c, double first_s);
    static bool share_lanes(const ComponentState &a, const ComponentState &b);
    void add_lanes_signal(std::size_t first_node, std::size_t end_node, const PointRun &run) const;
    void add_gaussian_signal(const ComponentState &c, const PointRun &run, std::size_t first_group,
                             std::size_t end_group, double sign) const;
    void subtract_gaussian_groups(const ComponentState &c, const PointRun &run) const;
    std::array<double, kAxes> moment(const StateLabel &label) const;
    StateLabel label_of(const ComponentState &c, const ConfigurationState &s) const;
    void settle(ComponentState &c) const;
    void add_signal(const ComponentState &c, const PointRun &run,
                    const std::array<double, kAxes> &g_rad_per_m_s, bool gradient_on) const;
    void rotate_component(ComponentState &c, const std::array<std::array<double, 3>, 3> &r) const;

    double quantum_s_;
    std::size_t max_states_;
    double line_rad_s_;                          // half width of the Lorentzian line
    LineQuadrature line_;                        // its offset groups, when the pulses act on it
    // The Gaussian groups' function by dephasing time: a train meets the same ones again and again.
    mutable std::unordered_map<double, double> gaussian_sums_;
    std::array<double, kAxes> half_length_m_{};  // half the sample's length per axis
    std::array<double, kAxes> k_per_label_{};    // rad/m per label unit of each axis
    std::vector<ComponentState> components_;  // one per quadrature node of each component
    std::size_t sample_components_ = 0;
    mutable std::vector<Complex> sum_, after_, before_;         // scratch of add_signal
    mutable std::vector<double> lane_sum_, lane_after_, lane_before_;  // and of add_lanes_signal
    mutable std::vector<ConfigurationState> negative_, z_out_, f_out_, f_sorted_;  // scratch of rotate_component
};

}  // namespace seqsim

#endif
