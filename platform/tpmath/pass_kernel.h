// The arithmetic of the pass over the data, block by block: the exponentials of a column and the
// inner products of columns. This is where a fit spends its time, so it comes in two forms, chosen
// once by the processor the library runs on: one with AVX2 and FMA (four points at a time, with an
// exponential of its own that works on four at once), and a plain one for any x86-64 (the C
// library's exp). The two agree to a few units in the last place; on one machine the results are
// always the same.
#ifndef TESSORA_TPMATH_PASS_KERNEL_H
#define TESSORA_TPMATH_PASS_KERNEL_H

#include <cstddef>

namespace tpmath {

struct PassKernel {
    // out[t] = exp(-rate * x[t]) for t < len: 0 below the smallest subnormal, infinity above the
    // largest double, as exp() gives them.
    void (*negated_exponentials)(const double *x, double rate, double *out, std::size_t len);
    // The sum of a[t] * b[t], and the sum of a[t], for t < len.
    double (*dot)(const double *a, const double *b, std::size_t len);
    double (*total)(const double *a, std::size_t len);
    // The elementwise steps of a block, each rounded once per operation as written (never fused
    // into one multiply-add), so that both forms give the same bits: out[t] = y[t] - c;
    // r[t] -= a * e[t]; out[t] = x[t] * e[t].
    void (*difference)(const double *y, double c, double *out, std::size_t len);
    void (*subtract_scaled)(double *r, double a, const double *e, std::size_t len);
    void (*product)(const double *x, const double *e, double *out, std::size_t len);
    const char *name;
};

// The form in use, chosen on first use: the AVX2 form where the processor has it, unless the
// environment variable kPlainPassVariable is set to anything but empty or "0", which forces the
// plain form (to measure or check, on this machine, what a processor without AVX2 runs).
const PassKernel &pass_kernel();
constexpr const char *kPlainPassVariable = "TPMATH_PLAIN_PASS";

// Both forms, for the tests: the AVX2 form is null where the processor lacks AVX2 or FMA.
const PassKernel &plain_pass_kernel();
const PassKernel *avx2_pass_kernel();

}  // namespace tpmath

#endif
