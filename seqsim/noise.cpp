// Gaussian receiver noise from a seed (noise.h).
#include "noise.h"

#include <cmath>
#include <numbers>

namespace seqsim {

std::complex<double> ComplexNoise::next(double sigma)
{
    // Two uniform numbers with 53 random bits each; u1 in (0, 1] keeps the logarithm finite.
    const double u1 = 1.0 - static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    const double u2 = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    const double radius = sigma * std::sqrt(-2.0 * std::log(u1));
    const double angle = 2.0 * std::numbers::pi * u2;
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

void add_noise(std::span<std::complex<double>> points, double sigma, uint64_t seed)
{
    if (sigma <= 0.0) return;
    ComplexNoise noise(seed);
    for (std::complex<double> &p : points) p += noise.next(sigma);
}

}  // namespace seqsim
