/* The product of two complex numbers, as the compiler forms it for finite ones (real part
 * ac - bd, imaginary part ad + bc, each rounded once), without the check for infinities that
 * std::complex's product makes after each one. That check costs a branch per product and keeps
 * the loops over the points from being scheduled freely; seqsim's numbers are finite by their
 * bounds (sample_file.cpp), and a product of finite numbers is the same to the bit either way.
 */
#ifndef SEQSIM_COMPLEX_PRODUCT_H
#define SEQSIM_COMPLEX_PRODUCT_H

#include <complex>

namespace seqsim {

inline std::complex<double> times(const std::complex<double> &a, const std::complex<double> &b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

}  // namespace seqsim

#endif
