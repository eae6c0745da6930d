/* Receiver noise: independent Gaussian numbers for the real and the imaginary part of each point,
 * from a seed, the same on every machine (the 64-bit Mersenne Twister, whose sequence the C++
 * standard fixes, and the Box-Muller transform, written out here because the standard library's
 * normal distribution may differ from one library to the next).
 */
#ifndef SEQSIM_NOISE_H
#define SEQSIM_NOISE_H

#include <complex>
#include <cstdint>
#include <random>
#include <span>

namespace seqsim {

class ComplexNoise {
public:
    explicit ComplexNoise(uint64_t seed) : engine_(seed) {}
    // A complex number whose real and imaginary parts are independent, of mean 0 and standard
    // deviation sigma.
    std::complex<double> next(double sigma);

private:
    std::mt19937_64 engine_;
};

// Adds noise of standard deviation sigma to the real and the imaginary part of every point.
void add_noise(std::span<std::complex<double>> points, double sigma, uint64_t seed);

}  // namespace seqsim

#endif
