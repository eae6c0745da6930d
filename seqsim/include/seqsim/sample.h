/* The simulated sample: what the spins are (one or more components, each with its own
 * magnetisation, relaxation times, resonance offset and diffusion coefficient), how the
 * spectrometer meets them (RF calibration, gradient calibration, receiver noise and offset) and
 * the magnet (resonance frequency, inhomogeneous line width, sample size along the gradient axes).
 *
 * Units are in every name: seconds, hertz, metres, tesla, microseconds. Magnetisation and noise are
 * in the units of the data: a fully excited magnetisation M0 = 1 gives a signal of 1 per scan.
 */
#ifndef SEQSIM_SAMPLE_H
#define SEQSIM_SAMPLE_H

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace seqsim {

inline constexpr int kAxes = 3;  // physical gradient axes X, Y, Z

// 1H, 42.577478 MHz/T, when the sample file names no nucleus.
inline constexpr double kProtonGammaHzPerT = 42.577478e6;
// Sample length along each gradient axis when the sample file gives none (metres).
inline constexpr double kDefaultLengthM = 0.01;

struct Component {
    std::string name;
    double m0 = 0.0;                  // equilibrium magnetisation, in units of the data
    double t1_s = 0.0;                // longitudinal relaxation time
    double t2_s = 0.0;                // transverse relaxation time
    double offset_hz = 0.0;           // resonance offset from the sample's resonance
    double diffusion_m2_per_s = 0.0;  // self-diffusion coefficient
    // Log-normal spreads, the standard deviation of log10 of the value (decades); with a spread
    // the value above is the distribution's median (distribution.h).
    double t2_spread_decades = 0.0;
    double t1_spread_decades = 0.0;
    double d_spread_decades = 0.0;
};

struct Sample {
    std::string name;
    double gamma_hz_per_t = kProtonGammaHzPerT;
    double noise = 0.0;                // standard deviation of the real and of the imaginary
                                       // part of each point, per scan, in units of M0
    double receiver_offset = 0.0;      // added to the real and to the imaginary part of each
                                       // point, per scan, before the receiver phase
    std::optional<double> larmor_mhz;  // resonance; the programmed frequency when absent
    double line_width_hz = 0.0;        // full width at half height of the Lorentzian line
                                       // that the magnet's inhomogeneity gives
    double line_group_spacing_hz = 0.0;  // above 0: the line acts during the pulses too, as offset
                                         // groups this far apart at its centre (line_quadrature.h)
    std::array<double, kAxes> length_m{kDefaultLengthM, kDefaultLengthM, kDefaultLengthM};
    double p90_us = 0.0;                           // pulse length that gives 90 degrees ...
    double at_rfa = 0.0;                           // ... at this RF amplitude word
    std::array<double, kAxes> gradient_t_per_m{};  // per unit of amplitude word at a full-scale
                                                   // shape sample (32767)
    std::vector<Component> components;
};

}  // namespace seqsim

#endif
