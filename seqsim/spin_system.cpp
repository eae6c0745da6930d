// Extended phase graphs of the simulated sample (spin_system.h).
#include "seqsim/spin_system.h"

#include "complex_product.h"
#include "distribution.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

namespace seqsim {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

constexpr double kFullScaleSample = 32767.0;
// States whose magnitude falls to this fraction of the component's M0 are dropped: far below the
// rounding of a signal that sums them, so that a train of nearly perfect pulses does not breed
// states of 1e-16 from cos(pi) != -1 exactly.
constexpr double kDroppedFraction = 1e-14;
// In a Gaussian group of the line, states are dropped where their share of the signal (their
// magnitude times the group's weight) falls to this fraction of M0: the groups stand for the line
// to some 1e-4 of M0, and off-resonant pulses breed many small states in them.
constexpr double kDroppedGroupShare = 1e-10;
// The most phase graphs of a line split into groups (the groups times the components and the
// nodes of their distributions): some 100 MB before any state.
constexpr std::size_t kMaxLinePhaseGraphs = 100'000;

const char kMomentTooLarge[] =
    "a gradient moment or dephasing time grows beyond 2^63 units, more than seqsim labels exactly";

// Out of line and cold: the label arithmetic below runs for every state of every step, and its
// checks must cost no more than the branch.
[[noreturn, gnu::cold, gnu::noinline]] void moment_too_large()
{
    throw SimulationError(kMomentTooLarge);
}

inline int64_t checked_add(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) [[unlikely]] moment_too_large();
    return sum;
}

inline int64_t checked_mul(int64_t a, int64_t b)
{
    int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) [[unlikely]] moment_too_large();
    return product;
}

// The label arithmetic below wraps and tests the sign bits of all four parts at once: one branch a
// label instead of one a part, in the merge of every pulse's rotation.
[[gnu::always_inline]] inline StateLabel negated(const StateLabel &q)
{
    StateLabel n;
    uint64_t overflow = 0;
    for (int a = 0; a < kAxes; ++a) {
        const uint64_t v = 0u - static_cast<uint64_t>(q.k[a]);
        overflow |= static_cast<uint64_t>(q.k[a]) & v;  // only -2^63 is its own negation
        n.k[a] = static_cast<int64_t>(v);
    }
    const uint64_t v = 0u - static_cast<uint64_t>(q.tau);
    overflow |= static_cast<uint64_t>(q.tau) & v;
    n.tau = static_cast<int64_t>(v);
    if (static_cast<int64_t>(overflow) < 0) [[unlikely]] moment_too_large();
    return n;
}

double sinc(double x)
{
    if (std::fabs(x) < 1e-8) return 1.0 - x * x / 6.0;
    return std::sin(x) / x;
}

double dot(const std::array<double, kAxes> &a, const std::array<double, kAxes> &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Matrix rotation_about(const std::array<double, 3> &n, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    return {{{c + t * n[0] * n[0], t * n[0] * n[1] - s * n[2], t * n[0] * n[2] + s * n[1]},
             {t * n[0] * n[1] + s * n[2], c + t * n[1] * n[1], t * n[1] * n[2] - s * n[0]},
             {t * n[0] * n[2] - s * n[1], t * n[1] * n[2] + s * n[0], c + t * n[2] * n[2]}}};
}

Matrix product(const Matrix &a, const Matrix &b)
{
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int l = 0; l < 3; ++l) m[i][j] += a[i][l] * b[l][j];
    return m;
}

// label += step, in place: the shift is read part by part afterwards, and a label built apart and
// copied whole would wait for its parts' stores.
[[gnu::always_inline]] inline void advance(StateLabel &label, const StateLabel &step)
{
    for (int axis = 0; axis < kAxes; ++axis) label.k[axis] = checked_add(label.k[axis], step.k[axis]);
    label.tau = checked_add(label.tau, step.tau);
}

[[gnu::always_inline]] inline StateLabel plus(const StateLabel &a, const StateLabel &b)
{
    StateLabel sum;
    uint64_t overflow = 0;  // a sum overflows where its sign differs from both terms'
    for (int axis = 0; axis < kAxes; ++axis) {
        const uint64_t x = static_cast<uint64_t>(a.k[axis]), y = static_cast<uint64_t>(b.k[axis]), v = x + y;
        overflow |= (x ^ v) & (y ^ v);
        sum.k[axis] = static_cast<int64_t>(v);
    }
    const uint64_t x = static_cast<uint64_t>(a.tau), y = static_cast<uint64_t>(b.tau), v = x + y;
    overflow |= (x ^ v) & (y ^ v);
    sum.tau = static_cast<int64_t>(v);
    if (static_cast<int64_t>(overflow) < 0) [[unlikely]] moment_too_large();
    return sum;
}

// Two doubles that one instruction adds or multiplies, each part rounded as a double alone is.
using Pair = double __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Pair load_pair(const double *p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store_pair(double *p, Pair v)
{
    std::memcpy(p, &v, sizeof v);
}

[[gnu::always_inline]] inline bool same_label(const StateLabel &a, const StateLabel &b)
{
    return a.tau == b.tau && a.k[0] == b.k[0] && a.k[1] == b.k[1] && a.k[2] == b.k[2];
}

bool has_moment(const StateLabel &q)
{
    return q.k[0] != 0 || q.k[1] != 0 || q.k[2] != 0;
}

// A line factor exp(-w |tau + t|) below exp(-40), 4e-18, leaves a state out of a signal's sum: it
// is below what a sum of doubles of the size of M0 can hold.
constexpr double kNegligibleLineExponent = 40.0;

// The sweep towards earlier points carries each state back from its top by the ratio of its
// factors at neighbouring points, whose diffusion part exp(+D |k|^2 dwell) grows. It rides along
// while the diffusion over the points stays below this exponent (factors within 1e+-87, far inside
// a double even with the line's and the dropped states' smallness); beyond it the ratio would
// overflow, or lift a value that has already underflowed (infinity times 0), so the group's
// diffusion factor exp(-D |k|^2 t), common to its states, is applied at each point instead.
constexpr double kCarriedDiffusionExponent = 200.0;

// The rotation of a hard pulse for spins of resonance offset omega (rad/s) from the reference,
// into r; false when the pulse does not turn them.
bool pulse_rotation(const HardPulse &pulse, double omega_rad_s, Matrix &r)
{
    const double detuning_rad_s = 2.0 * std::numbers::pi * pulse.detuning_hz;
    const double b1 = pulse.duration_s > 0.0 ? pulse.nutation_rad / pulse.duration_s : 0.0;
    const std::array<double, 3> field{b1 * std::cos(pulse.phase_rad), b1 * std::sin(pulse.phase_rad),
                                      pulse.duration_s > 0.0 ? omega_rad_s - detuning_rad_s : 0.0};
    const double strength = std::sqrt(dot(field, field));
    if (pulse.duration_s > 0.0) {
        if (strength == 0.0) return false;
        r = rotation_about({field[0] / strength, field[1] / strength, field[2] / strength},
                           strength * pulse.duration_s);
    } else {
        // A pulse of no length turns by its nutation about its phase axis alone.
        if (pulse.nutation_rad == 0.0) return false;
        r = rotation_about({std::cos(pulse.phase_rad), std::sin(pulse.phase_rad), 0.0},
                           pulse.nutation_rad);
    }
    if (detuning_rad_s != 0.0) {
        // The line's own rotating frame turns against the reference frame.
        const double begin = detuning_rad_s * pulse.start_s;
        const double end = detuning_rad_s * (pulse.start_s + pulse.duration_s);
        r = product(rotation_about({0.0, 0.0, 1.0}, end),
                    product(r, rotation_about({0.0, 0.0, 1.0}, -begin)));
    }
    return true;
}

}  // namespace

SpinSystem::SpinSystem(const Sample &sample, double quantum_s, double resonance_offset_hz,
                       std::size_t max_states)
    : quantum_s_(quantum_s), max_states_(max_states), line_rad_s_(std::numbers::pi * sample.line_width_hz),
      line_(line_quadrature(sample.line_width_hz, sample.line_group_spacing_hz,
                            sample.p90_us > 0.0 ? 0.5 * std::numbers::pi / (sample.p90_us * 1e-6) : 0.0))
{
    if (line_.too_many) {
        std::ostringstream text;
        text << "the line's groups " << sample.line_group_spacing_hz << " Hz apart would be more than "
             << kMaxLineGroups << "; give a larger line_group_spacing_hz";
        throw SimulationError(text.str());
    }
    const double gamma_rad_per_s_t = 2.0 * std::numbers::pi * sample.gamma_hz_per_t;
    for (int a = 0; a < kAxes; ++a) {
        half_length_m_[a] = 0.5 * sample.length_m[a];
        k_per_label_[a] = gamma_rad_per_s_t * sample.gradient_t_per_m[a] / kFullScaleSample * quantum_s;
    }
    for (const Component &component : sample.components) {
        // A component with distributions is a phase graph per quadrature node; states are dropped
        // relative to the whole component's M0, as for a component without.
        for (const Component &params : component_nodes(component)) {
            ComponentState c;
            c.params = params;
            c.omega_rad_s = 2.0 * std::numbers::pi * (resonance_offset_hz + params.offset_hz);
            c.epsilon = kDroppedFraction * component.m0;
            c.z0 = Complex(params.m0, 0.0);
            if (line_.groups.empty()) {
                components_.push_back(std::move(c));
                continue;
            }
            // The line split into groups: each group a phase graph of the whole M0, its share
            // of the line in its characteristic function.
            if (components_.size() + line_.groups.size() + 1 > kMaxLinePhaseGraphs) {
                std::ostringstream text;
                text << "the line's " << line_.groups.size() + 1 << " groups with the sample's components and "
                     << "the nodes of their distributions make more than " << kMaxLinePhaseGraphs
                     << " phase graphs; give a larger line_group_spacing_hz";
                throw SimulationError(text.str());
            }
            c.line_group = kLineCentre;
            components_.push_back(c);
            for (std::size_t g = 0; g < line_.groups.size(); ++g) {
                ComponentState group = c;
                group.line_group = static_cast<int>(g);
                group.line_node_rad_s = line_.groups[g].node_rad_s;
                group.epsilon = std::max(c.epsilon, kDroppedGroupShare * component.m0 / line_.groups[g].weight);
                components_.push_back(std::move(group));
            }
        }
    }
    sample_components_ = sample.components.size();
}

std::array<double, kAxes> SpinSystem::moment(const StateLabel &label) const
{
    std::array<double, kAxes> k{};
    for (int a = 0; a < kAxes; ++a) k[a] = static_cast<double>(label.k[a]) * k_per_label_[a];
    return k;
}

double SpinSystem::sample_function(const std::array<double, kAxes> &k) const
{
    return sinc(k[0] * half_length_m_[0]) * sinc(k[1] * half_length_m_[1]) * sinc(k[2] * half_length_m_[2]);
}

StateLabel SpinSystem::label_of(const ComponentState &c, const ConfigurationState &s) const
{
    return plus(s.label, c.f_shift);
}

void SpinSystem::settle(ComponentState &c) const
{
    for (ConfigurationState &s : c.f) {
        s.label = plus(s.label, c.f_shift);
        s.value *= c.f_scale;
    }
    for (ConfigurationState &s : c.z) s.value *= c.z_scale;
    c.f_shift = StateLabel{};
    c.f_scale = Complex(1.0, 0.0);
    c.z_scale = 1.0;
}

void SpinSystem::precess(int64_t quanta, const GradientLevels &levels, std::span<const PointRun> runs,
                         bool offsets)
{
    if (quanta < 0) throw SimulationError("a free precession of negative length");
    const double t = static_cast<double>(quanta) * quantum_s_;
    StateLabel step;
    std::array<double, kAxes> g{};  // rad/m/s
    bool gradient_on = false;
    for (int a = 0; a < kAxes; ++a) {
        step.k[a] = checked_mul(levels[a], quanta);
        gradient_on = gradient_on || levels[a] != 0;
    }
    if (gradient_on)  // only the points under a gradient need it
        for (int a = 0; a < kAxes; ++a) g[a] = static_cast<double>(levels[a]) * k_per_label_[a] / quantum_s_;
    step.tau = quanta;
    const std::array<double, kAxes> dk = moment(step);

    std::size_t lanes_end = 0;  // the nodes before it have received the points
    for (std::size_t node = 0; node < components_.size(); ++node) {
        ComponentState &c = components_[node];
        if (node >= lanes_end) {
            // Neighbouring phase graphs of one diffusion coefficient (the nodes of a distribution
            // above all) take the points together.
            lanes_end = node + 1;
            if (!runs.empty() && !gradient_on && c.line_group == kWholeLine && !c.f.empty())
                while (lanes_end < components_.size() && lanes_end - node < kLanes &&
                       share_lanes(c, components_[lanes_end]))
                    ++lanes_end;
            if (lanes_end - node > 1)
                for (const PointRun &run : runs) add_lanes_signal(node, lanes_end, run);
            else
                for (const PointRun &run : runs) add_signal(c, run, g, gradient_on);
        }
        if (quanta == 0) continue;
        const double d = c.params.diffusion_m2_per_s;
        if (d > 0.0) {
            // Diffusion attenuates each state with a moment by exp(-D integral |k|^2 dt), which
            // with k = k0 + dk t'/t over the step is D t (|k0|^2 + k0.dk + |dk|^2/3). States
            // without a moment are left alone when no gradient plays.
            auto attenuate = [&](ConfigurationState &s) {
                const std::array<double, kAxes> k0 = moment(plus(s.label, c.f_shift));
                s.value *= std::exp(-d * t * (dot(k0, k0) + dot(k0, dk) + dot(dk, dk) / 3.0));
            };
            if (gradient_on) {
                for (ConfigurationState &s : c.f) attenuate(s);
            } else {
                // The states of moment 0 lie together: stored moment -f_shift.k. Sorted by label,
                // moment first: when the first and the last state have none, no state has (a
                // train without gradients), and nothing is sought.
                constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
                const auto &shift = c.f_shift.k;
                const bool negatable = shift[0] != kLowest && shift[1] != kLowest && shift[2] != kLowest;
                const auto still = [&](const ConfigurationState &s) {
                    return s.label.k[0] == -shift[0] && s.label.k[1] == -shift[1] && s.label.k[2] == -shift[2];
                };
                if (!negatable || (!c.f.empty() && !(still(c.f.front()) && still(c.f.back())))) {
                    StateLabel low{}, high{};
                    for (int a = 0; a < kAxes; ++a) low.k[a] = high.k[a] = checked_mul(shift[a], -1);
                    low.tau = std::numeric_limits<int64_t>::min();
                    high.tau = std::numeric_limits<int64_t>::max();
                    const auto by_label = [](const ConfigurationState &s, const StateLabel &q) {
                        return s.label < q;
                    };
                    const auto first = std::lower_bound(c.f.begin(), c.f.end(), low, by_label);
                    const auto last = std::lower_bound(first, c.f.end(), high, by_label);
                    for (auto it = c.f.begin(); it != first; ++it) attenuate(*it);
                    for (auto it = last; it != c.f.end(); ++it) attenuate(*it);
                }
            }
            // Longitudinal states keep their moment; those with one lie after those without, so
            // the last tells whether any has.
            if (!c.z.empty() && has_moment(c.z.back().label)) {
                const auto moving = std::find_if(c.z.begin(), c.z.end(), [](const ConfigurationState &s) {
                    return has_moment(s.label);
                });
                for (auto it = moving; it != c.z.end(); ++it) {
                    const std::array<double, kAxes> k0 = moment(it->label);
                    it->value *= std::exp(-d * t * dot(k0, k0));
                }
            }
        }
        advance(c.f_shift, step);
        // A program repeats a few lengths of free precession over and over: their factors are
        // kept, one per length, in sets of four slots (the one last made first), so that lengths
        // that share a set, as an echo's delays and its window may, do not push each other out.
        const std::size_t set =
            static_cast<std::size_t>((static_cast<uint64_t>(quanta) * 0x9E3779B97F4A7C15ull) >> 62) * 4;
        const StepFactors *found = nullptr;
        for (std::size_t way = 0; way < 4 && found == nullptr; ++way)
            if (c.factors[set + way].quanta == quanta && c.factors[set + way].offsets == offsets)
                found = &c.factors[set + way];
        if (found == nullptr) {
            for (std::size_t way = 3; way > 0; --way) c.factors[set + way] = c.factors[set + way - 1];
            c.factors[set] = {quanta, offsets,
                              std::polar(std::exp(-t / c.params.t2_s), offsets ? c.omega_rad_s * t : 0.0),
                              std::exp(-t / c.params.t1_s)};
            found = &c.factors[set];
        }
        const StepFactors &factors = *found;
        c.f_scale = times(c.f_scale, factors.transverse);
        const double e1 = factors.longitudinal;
        c.z_scale *= e1;
        c.z0 = c.z0 * e1 + Complex(c.params.m0 * (1.0 - e1), 0.0);
        // Long relaxation: fold the scales in before they leave the range of a double.
        // (|f_scale| is at least the larger of its parts: the square root is taken only near the
        // bound.)
        const bool small = std::max(std::fabs(c.f_scale.real()), std::fabs(c.f_scale.imag())) < 1e-200;
        if ((small && std::abs(c.f_scale) < 1e-200) || c.z_scale < 1e-200) settle(c);
    }
}

void SpinSystem::add_signal(const ComponentState &c, const PointRun &run, const std::array<double, kAxes> &g,
                            bool gradient_on) const
{
    const int n = run.count;
    if (n <= 0 || c.f.empty()) return;
    sum_.assign(static_cast<std::size_t>(n), Complex());
    const double last_s = run.first_s + (n - 1) * run.step_s;

    if (gradient_on) {
        // The moment changes during the points: each state, each point.
        const double d = c.params.diffusion_m2_per_s;
        for (const ConfigurationState &s : c.f) {
            const StateLabel q = label_of(c, s);
            const std::array<double, kAxes> k0 = moment(q);
            const double tau_s = static_cast<double>(q.tau) * quantum_s_;
            for (int j = 0; j < n; ++j) {
                const double t = run.first_s + j * run.step_s;
                std::array<double, kAxes> k{};
                for (int a = 0; a < kAxes; ++a) k[a] = k0[a] + g[a] * t;
                const double diffusion =
                    d * (dot(k0, k0) * t + dot(k0, g) * t * t + dot(g, g) * t * t * t / 3.0);
                if (c.line_group == kWholeLine)
                    sum_[j] += s.value *
                               (sample_function(k) * std::exp(-diffusion - line_rad_s_ * std::fabs(tau_s + t)));
                else
                    sum_[j] += s.value * (sample_function(k) * std::exp(-diffusion)) * line_factor(c, tau_s + t);
            }
        }
    } else if (c.line_group >= 0) {
        // A Gaussian group of the line.
        const auto group = static_cast<std::size_t>(c.line_group);
        add_gaussian_signal(c, run, group, group + 1, 1.0);
    } else {
        // The moment stays: states of one moment share their sample function and diffusion, and
        // each state's line factor exp(-w|tau + t|) falls by a constant ratio per point on either
        // side of its echo top. So each state enters once, at its top, and two sweeps carry it to
        // every point: O(states + points). States whose line factor stays below exp(-40) over
        // the points are not visited.
        after_.resize(static_cast<std::size_t>(n));
        before_.resize(static_cast<std::size_t>(n));
        const double reach_s = line_rad_s_ > 0.0 ? kNegligibleLineExponent / line_rad_s_ : 0.0;
        std::size_t first = 0;
        while (first < c.f.size()) {
            const MomentRun states = moment_run(c, first, run, last_s, reach_s);
            const std::size_t end = states.end, from = states.from, to = states.to;
            if (from < to) {
                const std::array<double, kAxes> k = moment(label_of(c, c.f[first]));
                const double chi = sample_function(k);
                const double dk2 = c.params.diffusion_m2_per_s * dot(k, k);
                const bool carry_diffusion = dk2 * (last_s + run.step_s) <= kCarriedDiffusionExponent;
                int after_from = n, before_to = -1;  // the points each sweep must cover
                for (std::size_t i = from; i < to; ++i) {
                    const ConfigurationState &s = c.f[i];
                    const double tau_s =
                        static_cast<double>(checked_add(s.label.tau, c.f_shift.tau)) * quantum_s_;
                    // The first point at or after the state's top (tau + t = 0).
                    const int top = first_point_at_top(run, tau_s);
                    if (top < n) {
                        if (after_from == n)
                            std::fill(after_.begin() + top, after_.end(), Complex());
                        else if (top < after_from)
                            std::fill(after_.begin() + top, after_.begin() + after_from, Complex());
                        after_from = std::min(after_from, top);
                        const double t = run.first_s + top * run.step_s;
                        after_[top] += s.value * std::exp(-dk2 * t - line_rad_s_ * std::fabs(tau_s + t));
                    }
                    if (top > 0) {
                        if (before_to < 0)
                            std::fill(before_.begin(), before_.begin() + top, Complex());
                        else if (top - 1 > before_to)
                            std::fill(before_.begin() + before_to + 1, before_.begin() + top, Complex());
                        before_to = std::max(before_to, top - 1);
                        const double t = run.first_s + (top - 1) * run.step_s;
                        before_[top - 1] +=
                            carry_diffusion
                                ? s.value * std::exp(-dk2 * t - line_rad_s_ * std::fabs(tau_s + t))
                                : s.value * std::exp(-line_rad_s_ * std::fabs(tau_s + t));
                    }
                }
                if (after_from < n) {
                    const double falling = std::exp(-(line_rad_s_ + dk2) * run.step_s);
                    Complex carried;
                    for (int j = after_from; j < n; ++j) {
                        carried = carried * falling + after_[j];
                        sum_[j] += chi * carried;
                    }
                }
                if (before_to >= 0 && carry_diffusion) {
                    const double rising = std::exp((dk2 - line_rad_s_) * run.step_s);
                    Complex carried;
                    for (int j = before_to; j >= 0; --j) {
                        carried = carried * rising + before_[j];
                        sum_[j] += chi * carried;
                    }
                } else if (before_to >= 0) {
                    const double rising = std::exp(-line_rad_s_ * run.step_s);
                    Complex carried;
                    for (int j = before_to; j >= 0; --j) {
                        carried = carried * rising + before_[j];
                        sum_[j] += chi * std::exp(-dk2 * (run.first_s + j * run.step_s)) * carried;
                    }
                }
            }
            first = end;
        }
    }

    // The centre of a line split into groups: the Lorentzian less the Gaussian groups.
    if (c.line_group == kLineCentre && !gradient_on) subtract_gaussian_groups(c, run);

    // Transverse relaxation and the component's resonance offset, common to all its states, and
    // the scale its states are kept at.
    const Complex rate(-1.0 / c.params.t2_s, c.omega_rad_s);
    Complex w = c.f_scale * first_point_factor(c, run.first_s);
    if (c.point_step_s != run.step_s) {
        c.point_step_s = run.step_s;
        c.point_ratio = std::exp(rate * run.step_s);
    }
    const Complex ratio = c.point_ratio;
    for (int j = 0; j < n; ++j) {
        run.out[j] += times(w, sum_[j]);
        w = times(w, ratio);
    }
}

void SpinSystem::rotate(const HardPulse &pulse)
{
    // Pulses alone make new states, up to three of each: the bound is checked as each component
    // has turned, so the states held never pass it by more than one component's growth.
    std::size_t states = state_count();
    // The nodes of a distribution share their component's offset, and so its rotation: it is
    // reckoned once for each run of equal offsets.
    bool reckoned = false, turns = false;
    double reckoned_omega = 0.0, reckoned_node = 0.0;
    Matrix r;
    for (ComponentState &c : components_) {
        if (reckoned && c.omega_rad_s == reckoned_omega && c.line_node_rad_s == reckoned_node) {
            if (!turns) continue;
        } else {
            reckoned = true;
            reckoned_omega = c.omega_rad_s;
            reckoned_node = c.line_node_rad_s;
            turns = false;
            if (c.line_node_rad_s != 0.0) {
                // A group of the line: the exact pulse at its node, less the free precession at the
                // node over each half of the pulse, which the runner plays around the rotation for
                // every offset of the line.
                if (pulse.nutation_rad == 0.0) continue;
                if (!pulse_rotation(pulse, c.omega_rad_s + c.line_node_rad_s, r)) continue;
                const Matrix half = rotation_about({0.0, 0.0, 1.0}, -0.5 * c.line_node_rad_s * pulse.duration_s);
                r = product(half, product(r, half));
            } else if (!pulse_rotation(pulse, c.omega_rad_s, r)) {
                continue;
            }
            turns = true;
        }
        states -= c.f.size() + c.z.size();
        rotate_component(c, r);
        states += c.f.size() + c.z.size();
        if (states > max_states_) {
            const std::size_t n = sample_components_;
            const std::string nodes = components_.size() == n ? std::string()
                                      : line_.groups.empty()
                                          ? ", " + std::to_string(components_.size()) +
                                                " with the nodes of their distributions"
                                          : ", " + std::to_string(components_.size()) +
                                                " with the nodes of their distributions and the line's groups";
            throw SimulationError("the spins need more than the " + std::to_string(max_states_) +
                                  " configuration states seqsim holds (the phase graphs of " +
                                  (n == 1 ? std::string("the sample's one component")
                                          : "its " + std::to_string(n) + " components") +
                                  nodes + ")");
        }
    }
}

void SpinSystem::rotate_component(ComponentState &c, const Matrix &r) const
{
    // The F+ states' labels and values as they stand (stored ones plus the shift, times the
    // scale), read once here instead of settled first.
    const StateLabel shift = c.f_shift;
    const Complex f_scale = c.f_scale;
    const double z_scale = c.z_scale;
    c.f_shift = StateLabel{};
    c.f_scale = Complex(1.0, 0.0);
    c.z_scale = 1.0;
    auto f_label = [&](std::size_t i) { return plus(c.f[i].label, shift); };
    // Complex products by `times`: a rotation runs per state and pulse, and std::complex's product
    // would check every result for infinities (complex_product.h).

    // The triples (F+(q), F-(q) = conj(F+(-q)), Z(q)) of every label q >= 0, in the order of q:
    // the F+ states of labels >= 0 in their order, those of labels < 0 backwards (their negated
    // labels ascending), and the Z states, merged.
    const StateLabel zero{};
    const StateLabel stored_zero = negated(shift);
    const auto split = static_cast<std::size_t>(
        std::lower_bound(c.f.begin(), c.f.end(), stored_zero,
                         [](const ConfigurationState &s, const StateLabel &q) { return s.label < q; }) -
        c.f.begin());
    std::size_t plus_i = split, z_i = 0;
    std::ptrdiff_t minus_i = static_cast<std::ptrdiff_t>(split) - 1;
    // The scratch only grows: the new states are written at their count, without a check of
    // room for each.
    const std::size_t room = c.f.size() + c.z.size() + 1;
    for (std::vector<ConfigurationState> *v : {&f_out_, &z_out_, &negative_})
        if (v->size() < room) v->resize(room);
    ConfigurationState *const f_out = f_out_.data(), *const z_out = z_out_.data(), *const negative = negative_.data();
    std::size_t f_count = 0, z_count = 0, negative_count = 0;
    const double limit = c.epsilon * c.epsilon;
    auto kept = [limit](const Complex &v) { return std::norm(v) > limit; };

    // Label 0 first: F+(0) with its own conjugate, and the mean longitudinal magnetisation.
    {
        Complex a;
        if (plus_i < c.f.size() && same_label(c.f[plus_i].label, stored_zero)) a = times(c.f[plus_i++].value, f_scale);
        const Complex b = std::conj(a), z = Complex(c.z0.real(), 0.0);
        const Complex x = 0.5 * (a + b), y = times(Complex(0.0, -0.5), a - b);
        const Complex x2 = r[0][0] * x + r[0][1] * y + r[0][2] * z;
        const Complex y2 = r[1][0] * x + r[1][1] * y + r[1][2] * z;
        const Complex z2 = r[2][0] * x + r[2][1] * y + r[2][2] * z;
        const Complex a2 = x2 + times(Complex(0.0, 1.0), y2);
        if (kept(a2)) f_out[f_count++] = {zero, a2};
        c.z0 = Complex(z2.real(), 0.0);
    }
    StateLabel plus_label = plus_i < c.f.size() ? f_label(plus_i) : zero;
    StateLabel minus_label = minus_i >= 0 ? negated(f_label(static_cast<std::size_t>(minus_i))) : zero;
    while (plus_i < c.f.size() || minus_i >= 0 || z_i < c.z.size()) {
        // The smallest label among the three heads.
        const StateLabel *q = nullptr;
        if (plus_i < c.f.size()) q = &plus_label;
        if (minus_i >= 0 && (q == nullptr || minus_label < *q)) q = &minus_label;
        if (z_i < c.z.size() && (q == nullptr || c.z[z_i].label < *q)) q = &c.z[z_i].label;
        const StateLabel label = *q;

        Complex a, b, z;
        if (plus_i < c.f.size() && same_label(plus_label, label)) {
            a = times(c.f[plus_i++].value, f_scale);
            if (plus_i < c.f.size()) plus_label = f_label(plus_i);
        }
        if (minus_i >= 0 && same_label(minus_label, label)) {
            b = std::conj(times(c.f[static_cast<std::size_t>(minus_i--)].value, f_scale));
            if (minus_i >= 0) minus_label = negated(f_label(static_cast<std::size_t>(minus_i)));
        }
        if (z_i < c.z.size() && same_label(c.z[z_i].label, label)) z = c.z[z_i++].value * z_scale;

        const Complex x = 0.5 * (a + b), y = times(Complex(0.0, -0.5), a - b);
        const Complex x2 = r[0][0] * x + r[0][1] * y + r[0][2] * z;
        const Complex y2 = r[1][0] * x + r[1][1] * y + r[1][2] * z;
        const Complex z2 = r[2][0] * x + r[2][1] * y + r[2][2] * z;
        const Complex a2 = x2 + times(Complex(0.0, 1.0), y2);
        const Complex b2 = x2 - times(Complex(0.0, 1.0), y2);
        if (kept(a2)) f_out[f_count++] = {label, a2};
        if (kept(b2)) negative[negative_count++] = {negated(label), std::conj(b2)};
        if (kept(z2)) z_out[z_count++] = {label, z2};
    }
    // F+ of negative labels came in descending order of label; they go first.
    // Into the scratch, which then trades places with the component's states: no allocation per
    // pulse once the buffers have grown.
    std::vector<ConfigurationState> &f_sorted = f_sorted_;
    f_sorted.clear();
    f_sorted.reserve(negative_count + f_count);
    f_sorted.insert(f_sorted.end(), std::make_reverse_iterator(negative + negative_count),
                    std::make_reverse_iterator(negative));
    f_sorted.insert(f_sorted.end(), f_out, f_out + f_count);
    std::swap(c.f, f_sorted);
    // Copied at their number: room for every label is about three times what the Z states take.
    c.z.assign(z_out, z_out + z_count);
}

Complex SpinSystem::transverse_signal() const
{
    Complex total;
    for (const ComponentState &c : components_) {
        for (const ConfigurationState &s : c.f) {
            const StateLabel q = label_of(c, s);
            const double tau_s = static_cast<double>(q.tau) * quantum_s_;
            if (c.line_group == kWholeLine)
                total += s.value * c.f_scale * sample_function(moment(q)) * std::exp(-line_rad_s_ * std::fabs(tau_s));
            else
                total += s.value * c.f_scale * sample_function(moment(q)) * line_factor(c, tau_s);
        }
    }
    return total;
}

double SpinSystem::longitudinal_signal() const
{
    double total = 0.0;
    for (const ComponentState &c : components_) {
        total += c.z0.real();
        for (const ConfigurationState &s : c.z) {
            if (c.line_group != kWholeLine) {
                // Z(q) and its conjugate Z(-q), whose line factor is the conjugate one.
                const Complex factor = line_factor(c, static_cast<double>(s.label.tau) * quantum_s_);
                total += 2.0 * (s.value * c.z_scale * factor).real() * sample_function(moment(s.label));
                continue;
            }
            const double weight =
                sample_function(moment(s.label)) *
                std::exp(-line_rad_s_ * std::fabs(static_cast<double>(s.label.tau) * quantum_s_));
            // Z(q) and its conjugate Z(-q) together give twice the real part.
            total += 2.0 * (s.value.real() * c.z_scale) * weight;
        }
    }
    return total;
}

Coherence SpinSystem::strongest_coherence(double from_s, double to_s) const
{
    Coherence best;
    for (const ComponentState &c : components_) {
        const double scale = std::norm(c.f_scale);
        for (const ConfigurationState &s : c.f) {
            const StateLabel q = label_of(c, s);
            const double top = -static_cast<double>(q.tau) * quantum_s_;
            const double distance = top < from_s ? from_s - top : (top > to_s ? top - to_s : 0.0);
            const double chi = sample_function(moment(q));
            // Squared, to spare the square roots of the comparison.
            const double line = c.line_group == kWholeLine ? std::exp(-2.0 * line_rad_s_ * distance)
                                                           : std::norm(line_factor(c, distance));
            const double weight = std::norm(s.value) * scale * chi * chi * line;
            if (!best.found || weight > best.weight) best = {true, top, weight};
        }
    }
    best.weight = std::sqrt(best.weight);
    return best;
}

Complex SpinSystem::line_factor(const ComponentState &c, double tau_s) const
{
    if (c.line_group == kWholeLine) return {std::exp(-line_rad_s_ * std::fabs(tau_s)), 0.0};
    return group_function(line_, c.line_group, tau_s);
}

Complex SpinSystem::first_point_factor(const ComponentState &c, double first_s)
{
    // A train's windows start their points at the same time within their steps, again and again.
    if (c.first_point_s != first_s) {
        c.first_point_s = first_s;
        c.first_point = std::exp(Complex(-1.0 / c.params.t2_s, c.omega_rad_s) * first_s);
    }
    return c.first_point;
}

bool SpinSystem::share_lanes(const ComponentState &a, const ComponentState &b)
{
    return a.line_group == kWholeLine && b.line_group == kWholeLine && !b.f.empty() &&
           b.params.diffusion_m2_per_s == a.params.diffusion_m2_per_s;
}

void SpinSystem::add_lanes_signal(std::size_t first_node, std::size_t end_node, const PointRun &run) const
{
    // add_signal's sweep for a line that is the whole Lorentzian and no gradient, for the nodes
    // first_node to end_node at once, a lane each. They share the diffusion coefficient, so states
    // of one moment share their sample function and the sweeps' ratios in every node: the nodes'
    // groups of one moment are swept together, each node entering its own states. Each node's
    // numbers go through the same operations in the same order as in add_signal, so the bits are
    // the same; a lane without states where another has them carries exact zeros, which leave its
    // sums as they are (they start at +0). The nodes' independent chains of products run side by
    // side, two lanes to an instruction. Lanes beyond the nodes carry zeros too.
    const int n = run.count;
    if (n <= 0) return;
    const std::size_t lanes = end_node - first_node;
    const auto points = static_cast<std::size_t>(n);
    // Real and imaginary part of point j, lane l: [(2 j + part) kLanes + l].
    constexpr std::size_t kRow = 2 * kLanes, kPairs = kRow / 2;
    static_assert(kLanes == 4, "the products below take the lanes two by two");
    lane_sum_.assign(points * kRow, 0.0);
    lane_after_.resize(points * kRow);
    lane_before_.resize(points * kRow);
    const auto clear = [&](std::vector<double> &v, int from, int to) {
        std::fill(v.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(from) * kRow),
                  v.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(to) * kRow), 0.0);
    };
    const auto enter = [&](std::vector<double> &v, int j, std::size_t lane, const Complex &value) {
        double *row = v.data() + static_cast<std::size_t>(j) * kRow;
        row[lane] += value.real();
        row[kLanes + lane] += value.imag();
    };
    const double last_s = run.first_s + (n - 1) * run.step_s;
    const double reach_s = line_rad_s_ > 0.0 ? kNegligibleLineExponent / line_rad_s_ : 0.0;
    const double dc = components_[first_node].params.diffusion_m2_per_s;
    std::array<std::size_t, kLanes> head{};  // each node's next group of one moment
    for (;;) {
        // The smallest moment among the nodes' next groups.
        std::array<int64_t, kAxes> k_label{};
        bool any = false;
        for (std::size_t l = 0; l < lanes; ++l) {
            const ComponentState &c = components_[first_node + l];
            if (head[l] >= c.f.size()) continue;
            const StateLabel q = label_of(c, c.f[head[l]]);
            if (!any || q.k < k_label) k_label = q.k;
            any = true;
        }
        if (!any) break;
        StateLabel moment_label;
        moment_label.k = k_label;
        const std::array<double, kAxes> k = moment(moment_label);
        const double chi = sample_function(k);
        const double dk2 = dc * dot(k, k);
        const bool carry_diffusion = dk2 * (last_s + run.step_s) <= kCarriedDiffusionExponent;
        int after_from = n, before_to = -1;  // the points the sweeps must cover, for every lane
        for (std::size_t l = 0; l < lanes; ++l) {
            const ComponentState &c = components_[first_node + l];
            const std::size_t first = head[l];
            if (first >= c.f.size() || label_of(c, c.f[first]).k != k_label) continue;
            const MomentRun states = moment_run(c, first, run, last_s, reach_s);
            const std::size_t end = states.end, from = states.from, to = states.to;
            head[l] = end;
            for (std::size_t i = from; i < to; ++i) {
                const ConfigurationState &s = c.f[i];
                const double tau_s = static_cast<double>(checked_add(s.label.tau, c.f_shift.tau)) * quantum_s_;
                // The first point at or after the state's top (tau + t = 0).
                const int top = first_point_at_top(run, tau_s);
                // Rows not yet in the sweeps' reach are cleared for every lane as they come in.
                if (top < n) {
                    if (after_from == n)
                        clear(lane_after_, top, n);
                    else if (top < after_from)
                        clear(lane_after_, top, after_from);
                    after_from = std::min(after_from, top);
                    const double t = run.first_s + top * run.step_s;
                    enter(lane_after_, top, l, s.value * std::exp(-dk2 * t - line_rad_s_ * std::fabs(tau_s + t)));
                }
                if (top > 0) {
                    if (before_to < 0)
                        clear(lane_before_, 0, top);
                    else if (top - 1 > before_to)
                        clear(lane_before_, before_to + 1, top);
                    before_to = std::max(before_to, top - 1);
                    const double t = run.first_s + (top - 1) * run.step_s;
                    enter(lane_before_, top - 1, l,
                          carry_diffusion ? s.value * std::exp(-dk2 * t - line_rad_s_ * std::fabs(tau_s + t))
                                          : s.value * std::exp(-line_rad_s_ * std::fabs(tau_s + t)));
                }
            }
        }
        // carried = carried x ratio + entered; sum += chi x carried (x extra), in each part and
        // lane.
        Pair carried[kPairs];
        const auto sweep = [&](const std::vector<double> &entered, int j, double ratio, double times_chi) {
            const double *in = entered.data() + static_cast<std::size_t>(j) * kRow;
            double *sum = lane_sum_.data() + static_cast<std::size_t>(j) * kRow;
            const Pair r = {ratio, ratio}, x = {times_chi, times_chi};
            for (std::size_t p = 0; p < kPairs; ++p) {
                carried[p] = carried[p] * r + load_pair(in + 2 * p);
                store_pair(sum + 2 * p, load_pair(sum + 2 * p) + x * carried[p]);
            }
        };
        if (after_from < n) {
            const double falling = std::exp(-(line_rad_s_ + dk2) * run.step_s);
            std::fill(std::begin(carried), std::end(carried), Pair{});
            for (int j = after_from; j < n; ++j) sweep(lane_after_, j, falling, chi);
        }
        if (before_to >= 0 && carry_diffusion) {
            const double rising = std::exp((dk2 - line_rad_s_) * run.step_s);
            std::fill(std::begin(carried), std::end(carried), Pair{});
            for (int j = before_to; j >= 0; --j) sweep(lane_before_, j, rising, chi);
        } else if (before_to >= 0) {
            const double rising = std::exp(-line_rad_s_ * run.step_s);
            std::fill(std::begin(carried), std::end(carried), Pair{});
            for (int j = before_to; j >= 0; --j)
                sweep(lane_before_, j, rising, chi * std::exp(-dk2 * (run.first_s + j * run.step_s)));
        }
    }

    // Each node's relaxation and offset, as add_signal applies them; the nodes add into the points
    // in their order.
    std::array<Complex, kLanes> w{}, ratio{};
    for (std::size_t l = 0; l < lanes; ++l) {
        const ComponentState &node = components_[first_node + l];
        const Complex rate(-1.0 / node.params.t2_s, node.omega_rad_s);
        w[l] = node.f_scale * first_point_factor(node, run.first_s);
        if (node.point_step_s != run.step_s) {
            node.point_step_s = run.step_s;
            node.point_ratio = std::exp(rate * run.step_s);
        }
        ratio[l] = node.point_ratio;
    }
    // times(w, sum) and times(w, ratio) lane by lane, two lanes to an instruction (the same
    // products and differences, each rounded once); then each node's product into the point.
    Pair w_re[kPairs / 2], w_im[kPairs / 2], ratio_re[kPairs / 2], ratio_im[kPairs / 2];
    for (std::size_t p = 0; p < kPairs / 2; ++p) {
        w_re[p] = Pair{w[2 * p].real(), w[2 * p + 1].real()};
        w_im[p] = Pair{w[2 * p].imag(), w[2 * p + 1].imag()};
        ratio_re[p] = Pair{ratio[2 * p].real(), ratio[2 * p + 1].real()};
        ratio_im[p] = Pair{ratio[2 * p].imag(), ratio[2 * p + 1].imag()};
    }
    for (int j = 0; j < n; ++j) {
        const double *sum = lane_sum_.data() + static_cast<std::size_t>(j) * kRow;
        double product[kRow];
        for (std::size_t p = 0; p < kPairs / 2; ++p) {
            const Pair s_re = load_pair(sum + 2 * p), s_im = load_pair(sum + kLanes + 2 * p);
            store_pair(product + 2 * p, w_re[p] * s_re - w_im[p] * s_im);
            store_pair(product + kLanes + 2 * p, w_re[p] * s_im + w_im[p] * s_re);
            const Pair next_re = w_re[p] * ratio_re[p] - w_im[p] * ratio_im[p];
            w_im[p] = w_re[p] * ratio_im[p] + w_im[p] * ratio_re[p];
            w_re[p] = next_re;
        }
        for (std::size_t l = 0; l < lanes; ++l) run.out[j] += Complex(product[l], product[kLanes + l]);
    }
}

SpinSystem::MomentRun SpinSystem::moment_run(const ComponentState &c, std::size_t first, const PointRun &run,
                                              double last_s, double reach_s) const
{
    MomentRun states;
    std::size_t end = first + 1;
    const auto &group_k = c.f[first].label.k;
    while (end < c.f.size() && c.f[end].label.k[0] == group_k[0] && c.f[end].label.k[1] == group_k[1] &&
           c.f[end].label.k[2] == group_k[2])
        ++end;
    states.end = end;
    states.from = first;
    states.to = end;
    if (line_rad_s_ > 0.0) {
        // Stored dephasing times whose states come within reach of the points.
        auto stored_tau = [&](double tau_s) { return tau_s / quantum_s_ - static_cast<double>(c.f_shift.tau); };
        const double low = stored_tau(-last_s - reach_s), high = stored_tau(-run.first_s + reach_s);
        const auto begin_it = c.f.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end_it = c.f.begin() + static_cast<std::ptrdiff_t>(end);
        states.from = static_cast<std::size_t>(
            std::partition_point(begin_it, end_it,
                                 [&](const ConfigurationState &s) { return static_cast<double>(s.label.tau) < low; }) -
            c.f.begin());
        states.to = static_cast<std::size_t>(
            std::partition_point(begin_it, end_it,
                                 [&](const ConfigurationState &s) { return static_cast<double>(s.label.tau) <= high; }) -
            c.f.begin());
    }
    return states;
}

int SpinSystem::first_point_at_top(const PointRun &run, double tau_s)
{
    const int n = run.count;
    if (tau_s + run.first_s >= 0.0) return 0;
    const double x = run.step_s > 0.0 ? -(tau_s + run.first_s) / run.step_s : 2.0 * n;
    return x >= n ? n : static_cast<int>(std::ceil(x));
}

SpinSystem::GroupedState SpinSystem::grouped_state(const ComponentState &c, const ConfigurationState &s) const
{
    const StateLabel q = label_of(c, s);
    // Most states of a train have no moment: their sample function is 1.
    const bool moves = has_moment(q);
    const std::array<double, kAxes> k = moves ? moment(q) : std::array<double, kAxes>{};
    return {static_cast<double>(q.tau) * quantum_s_, moves ? s.value * sample_function(k) : s.value,
            moves ? c.params.diffusion_m2_per_s * dot(k, k) : 0.0};
}

bool SpinSystem::points_within_reach(const PointRun &run, double tau_s, double reach_s, int &from, int &to)
{
    from = 0;
    to = run.count - 1;
    if (run.step_s > 0.0) {
        from = std::max(0, static_cast<int>(std::ceil((-reach_s - tau_s - run.first_s) / run.step_s)));
        to = std::min(run.count - 1, static_cast<int>(std::floor((reach_s - tau_s - run.first_s) / run.step_s)));
        return from <= to;
    }
    return std::fabs(tau_s + run.first_s) <= reach_s;
}

void SpinSystem::add_gaussian_signal(const ComponentState &c, const PointRun &run, std::size_t first_group,
                                     std::size_t end_group, double sign) const
{
    // Each state at each point within a group's reach: c exp(i w x - s^2 x^2 / 2) at x = tau + t,
    // times the sample's function and diffusion. From point to point the factor changes by a
    // ratio that itself falls by exp(-s^2 dwell^2).
    const int n = run.count;
    const double last_s = run.first_s + (n - 1) * run.step_s;
    for (const ConfigurationState &s : c.f) {
        const GroupedState state = grouped_state(c, s);
        if (state.value == Complex()) continue;
        const Complex value = state.value;
        const double dk2 = state.dk2, tau_s = state.tau_s;
        // Groups come by growing width, so by shrinking reach: the first that misses every
        // point ends the sum.
        for (std::size_t gi = first_group; gi < end_group; ++gi) {
            const LineGroup &g = line_.groups[gi];
            const double reach = group_reach_s(g);
            if (tau_s + last_s < -reach || tau_s + run.first_s > reach) break;
            int from = 0, to = 0;
            if (!points_within_reach(run, tau_s, reach, from, to)) continue;
            const double s2 = g.width_rad_s * g.width_rad_s;
            const double t = run.first_s + from * run.step_s, x = tau_s + t;
            Complex factor = sign * g.weight * value * std::polar(std::exp(-dk2 * t - 0.5 * s2 * x * x), g.node_rad_s * x);
            sum_[static_cast<std::size_t>(from)] += factor;
            if (from == to) continue;
            const double h = run.step_s;
            Complex ratio = std::polar(std::exp(-dk2 * h - s2 * (x * h + 0.5 * h * h)), g.node_rad_s * h);
            const double ratio_fall = std::exp(-s2 * h * h);
            for (int j = from + 1; j <= to; ++j) {
                factor *= ratio;
                ratio *= ratio_fall;
                sum_[static_cast<std::size_t>(j)] += factor;
            }
        }
    }
}

void SpinSystem::subtract_gaussian_groups(const ComponentState &c, const PointRun &run) const
{
    if (line_.groups.empty()) return;
    // The narrowest group reaches furthest.
    const double reach = group_reach_s(line_.groups.front());
    for (const ConfigurationState &s : c.f) {
        const GroupedState state = grouped_state(c, s);
        if (state.value == Complex()) continue;
        const Complex value = state.value;
        const double dk2 = state.dk2, tau_s = state.tau_s;
        int from = 0, to = 0;
        if (!points_within_reach(run, tau_s, reach, from, to)) continue;
        for (int j = from; j <= to; ++j) {
            const double t = run.first_s + j * run.step_s, x = tau_s + t;
            auto [it, fresh] = gaussian_sums_.try_emplace(x, 0.0);
            if (fresh) it->second = gaussian_groups_function(line_, x);
            sum_[static_cast<std::size_t>(j)] -= value * (dk2 > 0.0 ? it->second * std::exp(-dk2 * t) : it->second);
        }
    }
    // A bound on what the memory of the sums holds.
    if (gaussian_sums_.size() > 1'000'000) gaussian_sums_.clear();
}

std::size_t SpinSystem::state_count() const
{
    std::size_t n = 0;
    for (const ComponentState &c : components_) n += c.f.size() + c.z.size() + 1;
    return n;
}

}  // namespace seqsim
