// Extended phase graphs of the simulated sample (spin_system.h).
#include "spin_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace seqsim {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

constexpr double kFullScaleSample = 32767.0;
// States whose magnitude falls to this fraction of the component's M0 are dropped: far below the
// rounding of a signal that sums them, so that a train of nearly perfect pulses does not breed
// states of 1e-16 from cos(pi) != -1 exactly.
constexpr double kDroppedFraction = 1e-14;

const char kMomentTooLarge[] =
    "a gradient moment or dephasing time grows beyond 2^63 units, more than seqsim labels exactly";

int64_t checked_add(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) throw SimulationError(kMomentTooLarge);
    return sum;
}

int64_t checked_mul(int64_t a, int64_t b)
{
    int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) throw SimulationError(kMomentTooLarge);
    return product;
}

StateLabel negated(const StateLabel &q)
{
    StateLabel n;
    for (int a = 0; a < kAxes; ++a) n.k[a] = checked_mul(q.k[a], -1);
    n.tau = checked_mul(q.tau, -1);
    return n;
}

bool is_zero(const StateLabel &q)
{
    return q == StateLabel{};
}

// Of q and -q, the one that is lexicographically at or above 0 stands for the pair.
bool is_canonical(const StateLabel &q)
{
    return q >= StateLabel{};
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

template <class Container>
void drop_small(Container &states, double epsilon)
{
    std::erase_if(states, [epsilon](const ConfigurationState &s) { return std::abs(s.value) <= epsilon; });
}

}  // namespace

SpinSystem::SpinSystem(const Sample &sample, double quantum_s, double resonance_offset_hz)
    : quantum_s_(quantum_s), line_rad_s_(std::numbers::pi * sample.line_width_hz)
{
    const double gamma_rad_per_s_t = 2.0 * std::numbers::pi * sample.gamma_hz_per_t;
    for (int a = 0; a < kAxes; ++a) {
        half_length_m_[a] = 0.5 * sample.length_m[a];
        k_per_label_[a] = gamma_rad_per_s_t * sample.gradient_t_per_m[a] / kFullScaleSample * quantum_s;
    }
    for (const Component &params : sample.components) {
        ComponentState c;
        c.params = params;
        c.omega_rad_s = 2.0 * std::numbers::pi * (resonance_offset_hz + params.offset_hz);
        c.epsilon = kDroppedFraction * params.m0;
        if (params.m0 > c.epsilon) c.z.push_back({StateLabel{}, Complex(params.m0, 0.0)});
        components_.push_back(std::move(c));
    }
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
        g[a] = static_cast<double>(levels[a]) * k_per_label_[a] / quantum_s_;
        gradient_on = gradient_on || levels[a] != 0;
    }
    step.tau = quanta;
    const std::array<double, kAxes> dk = moment(step);

    for (ComponentState &c : components_) {
        for (const PointRun &run : runs) add_signal(c, run, g, gradient_on);
        if (quanta == 0) continue;
        const double d = c.params.diffusion_m2_per_s;
        const double e1 = std::exp(-t / c.params.t1_s);
        const Complex turn = std::polar(std::exp(-t / c.params.t2_s), offsets ? c.omega_rad_s * t : 0.0);
        for (ConfigurationState &s : c.f) {
            const std::array<double, kAxes> k0 = moment(s.label);
            // The integral of |k0 + dk t'/t|^2 over the step.
            const double diffusion = d * t * (dot(k0, k0) + dot(k0, dk) + dot(dk, dk) / 3.0);
            s.value *= turn * std::exp(-diffusion);
            for (int a = 0; a < kAxes; ++a) s.label.k[a] = checked_add(s.label.k[a], step.k[a]);
            s.label.tau = checked_add(s.label.tau, step.tau);
        }
        for (ConfigurationState &s : c.z) {
            const std::array<double, kAxes> k0 = moment(s.label);
            s.value *= e1 * std::exp(-d * t * dot(k0, k0));
        }
        const Complex recovered(c.params.m0 * (1.0 - e1), 0.0);
        if (!c.z.empty() && is_zero(c.z.front().label))
            c.z.front().value += recovered;
        else
            c.z.insert(c.z.begin(), {StateLabel{}, recovered});
        drop_small(c.f, c.epsilon);
        drop_small(c.z, c.epsilon);
    }
}

void SpinSystem::add_signal(const ComponentState &c, const PointRun &run, const std::array<double, kAxes> &g,
                            bool gradient_on) const
{
    const int n = run.count;
    if (n <= 0 || c.f.empty()) return;
    sum_.assign(static_cast<std::size_t>(n), Complex());

    if (gradient_on) {
        // The moment changes during the points: each state, each point.
        const double d = c.params.diffusion_m2_per_s;
        for (const ConfigurationState &s : c.f) {
            const std::array<double, kAxes> k0 = moment(s.label);
            const double tau_s = static_cast<double>(s.label.tau) * quantum_s_;
            for (int j = 0; j < n; ++j) {
                const double t = run.first_s + j * run.step_s;
                std::array<double, kAxes> k{};
                for (int a = 0; a < kAxes; ++a) k[a] = k0[a] + g[a] * t;
                const double diffusion =
                    d * (dot(k0, k0) * t + dot(k0, g) * t * t + dot(g, g) * t * t * t / 3.0);
                sum_[j] += s.value *
                           (sample_function(k) * std::exp(-diffusion - line_rad_s_ * std::fabs(tau_s + t)));
            }
        }
    } else {
        // The moment stays: states of one moment share their sample function and diffusion, and
        // each state's line factor exp(-w|tau + t|) falls by a constant ratio per point on either
        // side of its echo top. So each state enters once, at its top, and two sweeps carry it to
        // every point: O(states + points).
        after_.resize(static_cast<std::size_t>(n));
        before_.resize(static_cast<std::size_t>(n));
        std::size_t first = 0;
        while (first < c.f.size()) {
            std::size_t last = first + 1;
            while (last < c.f.size() && c.f[last].label.k == c.f[first].label.k) ++last;
            const std::array<double, kAxes> k = moment(c.f[first].label);
            const double chi = sample_function(k);
            const double dk2 = c.params.diffusion_m2_per_s * dot(k, k);
            std::fill(after_.begin(), after_.end(), Complex());
            std::fill(before_.begin(), before_.end(), Complex());
            for (std::size_t i = first; i < last; ++i) {
                const ConfigurationState &s = c.f[i];
                const double tau_s = static_cast<double>(s.label.tau) * quantum_s_;
                // The first point at or after the state's top (tau + t = 0).
                int top = 0;
                if (tau_s + run.first_s < 0.0) {
                    const double x = run.step_s > 0.0 ? -(tau_s + run.first_s) / run.step_s : 2.0 * n;
                    top = x >= n ? n : static_cast<int>(std::ceil(x));
                }
                if (top < n) {
                    const double t = run.first_s + top * run.step_s;
                    after_[top] += s.value * std::exp(-dk2 * t - line_rad_s_ * std::fabs(tau_s + t));
                }
                if (top > 0) {
                    const double t = run.first_s + (top - 1) * run.step_s;
                    before_[top - 1] += s.value * std::exp(-dk2 * t - line_rad_s_ * std::fabs(tau_s + t));
                }
            }
            const double falling = std::exp(-(line_rad_s_ + dk2) * run.step_s);
            const double rising = std::exp((dk2 - line_rad_s_) * run.step_s);
            for (int j = 1; j < n; ++j) after_[j] += after_[j - 1] * falling;
            for (int j = n - 2; j >= 0; --j) before_[j] += before_[j + 1] * rising;
            for (int j = 0; j < n; ++j) sum_[j] += chi * (after_[j] + before_[j]);
            first = last;
        }
    }

    // Transverse relaxation and the component's resonance offset, common to all its states.
    const Complex rate(-1.0 / c.params.t2_s, c.omega_rad_s);
    Complex w = std::exp(rate * run.first_s);
    const Complex ratio = std::exp(rate * run.step_s);
    for (int j = 0; j < n; ++j) {
        run.out[j] += w * sum_[j];
        w *= ratio;
    }
}

void SpinSystem::rotate(const HardPulse &pulse)
{
    for (ComponentState &c : components_) {
        const double detuning_rad_s = 2.0 * std::numbers::pi * pulse.detuning_hz;
        const double b1 = pulse.duration_s > 0.0 ? pulse.nutation_rad / pulse.duration_s : 0.0;
        const std::array<double, 3> field{b1 * std::cos(pulse.phase_rad), b1 * std::sin(pulse.phase_rad),
                                          pulse.duration_s > 0.0 ? c.omega_rad_s - detuning_rad_s : 0.0};
        const double strength = std::sqrt(dot(field, field));
        Matrix r;
        if (pulse.duration_s > 0.0) {
            if (strength == 0.0) continue;
            r = rotation_about({field[0] / strength, field[1] / strength, field[2] / strength},
                               strength * pulse.duration_s);
        } else {
            // A pulse of no length turns by its nutation about its phase axis alone.
            if (pulse.nutation_rad == 0.0) continue;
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
        rotate_component(c, r);
    }
}

void SpinSystem::rotate_component(ComponentState &c, const Matrix &r) const
{
    // Gather the triples (F+(q), F-(q) = conj(F+(-q)), Z(q)) of every canonical label q. Each
    // source enters as its own slot; sorting brings the slots of one label together.
    enum { kPlus = 0, kMinus = 1, kLongitudinal = 2 };
    struct Slot {
        StateLabel label;
        std::array<Complex, 3> v{};
    };
    std::vector<Slot> slots;
    slots.reserve(c.f.size() + c.z.size());
    for (const ConfigurationState &s : c.f) {
        Slot slot;
        if (is_canonical(s.label)) {
            slot.label = s.label;
            slot.v[kPlus] = s.value;
            if (is_zero(s.label)) slot.v[kMinus] = std::conj(s.value);
        } else {
            slot.label = negated(s.label);
            slot.v[kMinus] = std::conj(s.value);
        }
        slots.push_back(slot);
    }
    for (const ConfigurationState &s : c.z) {
        Slot slot;
        slot.label = s.label;
        slot.v[kLongitudinal] = s.value;
        slots.push_back(slot);
    }
    std::sort(slots.begin(), slots.end(), [](const Slot &a, const Slot &b) { return a.label < b.label; });

    c.f.clear();
    c.z.clear();
    for (std::size_t i = 0; i < slots.size();) {
        Slot merged = slots[i];
        std::size_t j = i + 1;
        for (; j < slots.size() && slots[j].label == merged.label; ++j)
            for (int m = 0; m < 3; ++m) merged.v[m] += slots[j].v[m];
        i = j;

        const Complex a = merged.v[kPlus], b = merged.v[kMinus], z = merged.v[kLongitudinal];
        const Complex x = 0.5 * (a + b);
        const Complex y = Complex(0.0, -0.5) * (a - b);
        const Complex x2 = r[0][0] * x + r[0][1] * y + r[0][2] * z;
        const Complex y2 = r[1][0] * x + r[1][1] * y + r[1][2] * z;
        const Complex z2 = r[2][0] * x + r[2][1] * y + r[2][2] * z;
        const Complex a2 = x2 + Complex(0.0, 1.0) * y2;
        const Complex b2 = x2 - Complex(0.0, 1.0) * y2;
        if (std::abs(a2) > c.epsilon) c.f.push_back({merged.label, a2});
        if (!is_zero(merged.label) && std::abs(b2) > c.epsilon)
            c.f.push_back({negated(merged.label), std::conj(b2)});
        if (std::abs(z2) > c.epsilon)
            c.z.push_back({merged.label, is_zero(merged.label) ? Complex(z2.real(), 0.0) : z2});
    }
    std::sort(c.f.begin(), c.f.end(),
              [](const ConfigurationState &a, const ConfigurationState &b) { return a.label < b.label; });
}

Complex SpinSystem::transverse_signal() const
{
    Complex total;
    for (const ComponentState &c : components_)
        for (const ConfigurationState &s : c.f)
            total += s.value * sample_function(moment(s.label)) *
                     std::exp(-line_rad_s_ * std::fabs(static_cast<double>(s.label.tau) * quantum_s_));
    return total;
}

double SpinSystem::longitudinal_signal() const
{
    double total = 0.0;
    for (const ComponentState &c : components_) {
        for (const ConfigurationState &s : c.z) {
            const double weight =
                sample_function(moment(s.label)) *
                std::exp(-line_rad_s_ * std::fabs(static_cast<double>(s.label.tau) * quantum_s_));
            // Z(q) and its conjugate Z(-q) together give twice the real part.
            total += (is_zero(s.label) ? 1.0 : 2.0) * s.value.real() * weight;
        }
    }
    return total;
}

Coherence SpinSystem::strongest_coherence(double from_s, double to_s) const
{
    Coherence best;
    for (const ComponentState &c : components_) {
        for (const ConfigurationState &s : c.f) {
            const double top = -static_cast<double>(s.label.tau) * quantum_s_;
            const double distance = top < from_s ? from_s - top : (top > to_s ? top - to_s : 0.0);
            const double weight = std::abs(s.value) * std::fabs(sample_function(moment(s.label))) *
                                  std::exp(-line_rad_s_ * distance);
            if (!best.found || weight > best.weight) best = {true, top, weight};
        }
    }
    return best;
}

std::size_t SpinSystem::state_count() const
{
    std::size_t n = 0;
    for (const ComponentState &c : components_) n += c.f.size() + c.z.size();
    return n;
}

}  // namespace seqsim
