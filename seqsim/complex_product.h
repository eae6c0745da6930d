/* The product of two complex numbers, as the compiler forms it for finite ones (real part
 * ac - bd, imaginary part ad + bc, each rounded once), without the check for infinities that
 * std::complex's product makes after each one. That check costs a branch per product and keeps
 * the loops over the points from being scheduled freely; seqsim's numbers are finite by their
 * bounds (sample_file.cpp), and a product of finite numbers is the same to the bit either way.
 */
#ifndef SEQSIM_COMPLEX_PRODUCT_H
#define SEQSIM_COMPLEX_PRODUCT_H

#include <complex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace seqsim {

inline std::complex<double> times(const std::complex<double> &a, const std::complex<double> &b)
{
#if defined(__SSE2__)
    // Both parts at once: (ar br, ai br) + (-(ai bi), ar bi), the same roundings (x - y is x + -y).
    const __m128d ab = _mm_loadu_pd(reinterpret_cast<const double *>(&a));
    const __m128d swapped = _mm_shuffle_pd(ab, ab, 1);
    const __m128d left = _mm_mul_pd(ab, _mm_set1_pd(b.real()));
    const __m128d right = _mm_xor_pd(_mm_mul_pd(swapped, _mm_set1_pd(b.imag())), _mm_set_pd(0.0, -0.0));
    std::complex<double> product;
    _mm_storeu_pd(reinterpret_cast<double *>(&product), _mm_add_pd(left, right));
    return product;
#else
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
#endif
}

}  // namespace seqsim

#endif
