// The arithmetic of the pass over the data, block by block: the exponentials of a column and the
// inner products of columns. This is where a fit spends its time, so it comes in two forms, chosen
// once by the processor the library runs on: one with AVX2 and FMA (four points at a time, with an
// exponential of its own that works on four at once), and a plain one for any x86-64 (the C
// library's exp; SSE2, two points at a time, for the rest). The two agree to a few units in the
// last place; on one machine the results are always the same.
#ifndef TESSORA_TPMATH_PASS_KERNEL_H
#define TESSORA_TPMATH_PASS_KERNEL_H

#include <cstddef>

namespace tpmath {

struct PassKernel {
    // out[t] = exp(-rate * x[t]) for t < len: 0 below the smallest subnormal, infinity above the
    // largest double, as exp() gives them.
    void (*negated_exponentials)(const double *x, double rate, double *out, std::size_t len);
    // One exponential's columns of a block in one sweep: e[t] = exp(-rate * x[t]) as
    // negated_exponentials gives it, r[t] -= amplitude * e[t] as subtract_scaled does, and, where xe
    // is not null, xe[t] = x[t] * e[t] as product does.
    void (*exponential_column)(const double *x, double rate, double amplitude, double *e, double *r,
                               double *xe, std::size_t len);
    // The sum of a[t] * b[t] for t < len; and out[k] = dot(a, b[k]) for k < count, each summed
    // as dot sums it (the same bits), several at once so that a is read once and the sums overlap.
    double (*dot)(const double *a, const double *b, std::size_t len);
    void (*dots)(const double *a, const double *const *b, std::size_t count, std::size_t len, double *out);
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
