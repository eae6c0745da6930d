// The two forms of the pass's arithmetic, and the choice between them.
#include "pass_kernel.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tpmath {
namespace {

// The plain form: the C library's exp, and the rest in SSE2 (which every x86-64 has), two points
// at a time with each operation rounded as the scalar expression is.

void plain_negated_exponentials(const double *x, double rate, double *out, std::size_t len)
{
    for (std::size_t t = 0; t < len; ++t) out[t] = std::exp(-rate * x[t]);
}

// N inner products with a, each in four interleaved parts (points t mod 4: the lanes of two SSE2
// sums), so that the additions need not wait for each other, and added up as
// (s0 + s1) + (s2 + s3) after the points left over are added to s0.
template <std::size_t N>
void plain_dots_of(const double *a, const double *const *b, std::size_t len, double *out)
{
    __m128d low[N], high[N];
#pragma GCC unroll 4
    for (std::size_t k = 0; k < N; ++k) low[k] = high[k] = _mm_setzero_pd();
    std::size_t t = 0;
    for (; t + 4 <= len; t += 4) {
        const __m128d a0 = _mm_loadu_pd(a + t), a1 = _mm_loadu_pd(a + t + 2);
#pragma GCC unroll 4
        for (std::size_t k = 0; k < N; ++k) {
            low[k] = _mm_add_pd(low[k], _mm_mul_pd(a0, _mm_loadu_pd(b[k] + t)));
            high[k] = _mm_add_pd(high[k], _mm_mul_pd(a1, _mm_loadu_pd(b[k] + t + 2)));
        }
    }
#pragma GCC unroll 4
    for (std::size_t k = 0; k < N; ++k) {
        double s[4];
        _mm_storeu_pd(s, low[k]);
        _mm_storeu_pd(s + 2, high[k]);
        for (std::size_t u = t; u < len; ++u) s[0] += a[u] * b[k][u];
        out[k] = (s[0] + s[1]) + (s[2] + s[3]);
    }
}

void plain_dots(const double *a, const double *const *b, std::size_t count, std::size_t len, double *out)
{
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) plain_dots_of<4>(a, b + k, len, out + k);
    if (count - k == 3) plain_dots_of<3>(a, b + k, len, out + k);
    if (count - k == 2) plain_dots_of<2>(a, b + k, len, out + k);
    if (count - k == 1) plain_dots_of<1>(a, b + k, len, out + k);
}

double plain_dot(const double *a, const double *b, std::size_t len)
{
    double sum;
    plain_dots_of<1>(a, &b, len, &sum);
    return sum;
}

void plain_difference(const double *y, double c, double *out, std::size_t len)
{
    const __m128d vc = _mm_set1_pd(c);
    std::size_t t = 0;
    for (; t + 2 <= len; t += 2) _mm_storeu_pd(out + t, _mm_sub_pd(_mm_loadu_pd(y + t), vc));
    for (; t < len; ++t) out[t] = y[t] - c;
}

void plain_subtract_scaled(double *r, double a, const double *e, std::size_t len)
{
    const __m128d va = _mm_set1_pd(a);
    std::size_t t = 0;
    for (; t + 2 <= len; t += 2)
        _mm_storeu_pd(r + t, _mm_sub_pd(_mm_loadu_pd(r + t), _mm_mul_pd(va, _mm_loadu_pd(e + t))));
    for (; t < len; ++t) r[t] -= a * e[t];
}

void plain_product(const double *x, const double *e, double *out, std::size_t len)
{
    std::size_t t = 0;
    for (; t + 2 <= len; t += 2) _mm_storeu_pd(out + t, _mm_mul_pd(_mm_loadu_pd(x + t), _mm_loadu_pd(e + t)));
    for (; t < len; ++t) out[t] = x[t] * e[t];
}

// The plain form's sweep of one exponential: the exponential and the residual's update point by
// point, then the x e column.
void plain_exponential_column(const double *x, double rate, double amplitude, double *e, double *r, double *xe,
                              std::size_t len)
{
    for (std::size_t t = 0; t < len; ++t) {
        const double v = std::exp(-rate * x[t]);
        e[t] = v;
        r[t] -= amplitude * v;
    }
    if (xe) plain_product(x, e, xe, len);
}

// The AVX2 form.
#define TESSORA_AVX2 __attribute__((target("avx2,fma")))

// exp(a) for four values: a = n ln2 + r with |r| <= ln2 / 2 (ln2 in two parts, so that n ln2 is
// exact in the first), exp(r) by its Taylor series to r^13 (below half a unit in the last place
// there), and the factor 2^n built in the exponent bits, in two halves so that results down to
// the smallest subnormal come out right. Arguments are clamped to [-746, 710], beyond which exp
// is 0 or infinite anyway.
TESSORA_AVX2 inline __m256d exp4(__m256d a)
{
    const __m256d shifter = _mm256_set1_pd(6755399441055744.0);  // 1.5 * 2^52: rounds to integers
    a = _mm256_min_pd(_mm256_max_pd(a, _mm256_set1_pd(-746.0)), _mm256_set1_pd(710.0));
    const __m256d t = _mm256_fmadd_pd(a, _mm256_set1_pd(1.4426950408889634), shifter);
    const __m256d n = _mm256_sub_pd(t, shifter);
    __m256d r = _mm256_fnmadd_pd(n, _mm256_set1_pd(6.93147180369123816490e-01), a);
    r = _mm256_fnmadd_pd(n, _mm256_set1_pd(1.90821492927058770002e-10), r);
    static constexpr double kTaylor[] = {1.0 / 6227020800.0,
                                         1.0 / 479001600.0,
                                         1.0 / 39916800.0,
                                         1.0 / 3628800.0,
                                         1.0 / 362880.0,
                                         1.0 / 40320.0,
                                         1.0 / 5040.0,
                                         1.0 / 720.0,
                                         1.0 / 120.0,
                                         1.0 / 24.0,
                                         1.0 / 6.0,
                                         0.5,
                                         1.0,
                                         1.0};
    __m256d p = _mm256_set1_pd(kTaylor[0]);
    for (int i = 1; i < 14; ++i) p = _mm256_fmadd_pd(p, r, _mm256_set1_pd(kTaylor[i]));
    const __m256i k = _mm256_sub_epi64(_mm256_castpd_si256(t), _mm256_castpd_si256(shifter));
    const __m256i half = _mm256_sub_epi64(_mm256_srli_epi64(_mm256_add_epi64(k, _mm256_set1_epi64x(2048)), 1),
                                          _mm256_set1_epi64x(1024));
    const __m256i bias = _mm256_set1_epi64x(1023);
    const __m256d s1 = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(half, bias), 52));
    const __m256d s2 =
        _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(_mm256_sub_epi64(k, half), bias), 52));
    return _mm256_mul_pd(_mm256_mul_pd(p, s1), s2);
}

TESSORA_AVX2 void avx2_negated_exponentials(const double *x, double rate, double *out, std::size_t len)
{
    const __m256d minus_rate = _mm256_set1_pd(-rate);
    std::size_t t = 0;
    // Independent groups of four, so that their chains of multiply-adds overlap: the series is a
    // chain of dependent steps, and four chains keep the multiply-add units busy.
    for (; t + 16 <= len; t += 16) {
        const __m256d e0 = exp4(_mm256_mul_pd(minus_rate, _mm256_loadu_pd(x + t)));
        const __m256d e1 = exp4(_mm256_mul_pd(minus_rate, _mm256_loadu_pd(x + t + 4)));
        const __m256d e2 = exp4(_mm256_mul_pd(minus_rate, _mm256_loadu_pd(x + t + 8)));
        const __m256d e3 = exp4(_mm256_mul_pd(minus_rate, _mm256_loadu_pd(x + t + 12)));
        _mm256_storeu_pd(out + t, e0);
        _mm256_storeu_pd(out + t + 4, e1);
        _mm256_storeu_pd(out + t + 8, e2);
        _mm256_storeu_pd(out + t + 12, e3);
    }
    for (; t + 8 <= len; t += 8) {
        const __m256d e0 = exp4(_mm256_mul_pd(minus_rate, _mm256_loadu_pd(x + t)));
        const __m256d e1 = exp4(_mm256_mul_pd(minus_rate, _mm256_loadu_pd(x + t + 4)));
        _mm256_storeu_pd(out + t, e0);
        _mm256_storeu_pd(out + t + 4, e1);
    }
    if (t < len) {
        double in[8] = {0}, result[8];
        for (std::size_t i = t; i < len; ++i) in[i - t] = x[i];
        _mm256_storeu_pd(result, exp4(_mm256_mul_pd(minus_rate, _mm256_loadu_pd(in))));
        _mm256_storeu_pd(result + 4, exp4(_mm256_mul_pd(minus_rate, _mm256_loadu_pd(in + 4))));
        for (std::size_t i = t; i < len; ++i) out[i] = result[i - t];
    }
}

TESSORA_AVX2 double horizontal_sum(__m256d s)
{
    double lanes[4];
    _mm256_storeu_pd(lanes, s);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// N inner products with a, each in sixteen interleaved parts (four sums of four lanes) over the
// whole groups of sixteen points, added up as ((s0 + s1) + (s2 + s3)) lane by lane, then the
// points left over one by one.
template <std::size_t N>
TESSORA_AVX2 void avx2_dots_of(const double *a, const double *const *b, std::size_t len, double *out)
{
    __m256d s[N][4];
#pragma GCC unroll 4
    for (std::size_t k = 0; k < N; ++k) s[k][0] = s[k][1] = s[k][2] = s[k][3] = _mm256_setzero_pd();
    std::size_t t = 0;
    for (; t + 16 <= len; t += 16) {
        const __m256d a0 = _mm256_loadu_pd(a + t), a1 = _mm256_loadu_pd(a + t + 4);
        const __m256d a2 = _mm256_loadu_pd(a + t + 8), a3 = _mm256_loadu_pd(a + t + 12);
#pragma GCC unroll 4
        for (std::size_t k = 0; k < N; ++k) {
            s[k][0] = _mm256_fmadd_pd(a0, _mm256_loadu_pd(b[k] + t), s[k][0]);
            s[k][1] = _mm256_fmadd_pd(a1, _mm256_loadu_pd(b[k] + t + 4), s[k][1]);
            s[k][2] = _mm256_fmadd_pd(a2, _mm256_loadu_pd(b[k] + t + 8), s[k][2]);
            s[k][3] = _mm256_fmadd_pd(a3, _mm256_loadu_pd(b[k] + t + 12), s[k][3]);
        }
    }
#pragma GCC unroll 4
    for (std::size_t k = 0; k < N; ++k) {
        double sum = horizontal_sum(_mm256_add_pd(_mm256_add_pd(s[k][0], s[k][1]), _mm256_add_pd(s[k][2], s[k][3])));
        for (std::size_t u = t; u < len; ++u) sum += a[u] * b[k][u];
        out[k] = sum;
    }
}

TESSORA_AVX2 void avx2_dots(const double *a, const double *const *b, std::size_t count, std::size_t len,
                            double *out)
{
    std::size_t k = 0;
    for (; k + 2 <= count; k += 2) avx2_dots_of<2>(a, b + k, len, out + k);
    if (k < count) avx2_dots_of<1>(a, b + k, len, out + k);
}

TESSORA_AVX2 double avx2_dot(const double *a, const double *b, std::size_t len)
{
    double sum;
    avx2_dots_of<1>(a, &b, len, &sum);
    return sum;
}

// True when the environment asks for the plain form.
bool plain_pass_asked()
{
    const char *asked = std::getenv(kPlainPassVariable);
    return asked && *asked && std::strcmp(asked, "0") != 0;
}

// The elementwise steps, four points at a time. Compiled without FMA, so that no multiply and
// subtract is fused into one rounding: the results are those of the plain form, bit for bit.
#define TESSORA_AVX2_UNFUSED __attribute__((target("avx2")))

TESSORA_AVX2_UNFUSED void avx2_difference(const double *y, double c, double *out, std::size_t len)
{
    const __m256d vc = _mm256_set1_pd(c);
    std::size_t t = 0;
    for (; t + 4 <= len; t += 4) _mm256_storeu_pd(out + t, _mm256_sub_pd(_mm256_loadu_pd(y + t), vc));
    for (; t < len; ++t) out[t] = y[t] - c;
}

TESSORA_AVX2_UNFUSED void avx2_subtract_scaled(double *r, double a, const double *e, std::size_t len)
{
    const __m256d va = _mm256_set1_pd(a);
    std::size_t t = 0;
    for (; t + 4 <= len; t += 4)
        _mm256_storeu_pd(r + t, _mm256_sub_pd(_mm256_loadu_pd(r + t), _mm256_mul_pd(va, _mm256_loadu_pd(e + t))));
    for (; t < len; ++t) r[t] -= a * e[t];
}

TESSORA_AVX2_UNFUSED void avx2_product(const double *x, const double *e, double *out, std::size_t len)
{
    std::size_t t = 0;
    for (; t + 4 <= len; t += 4)
        _mm256_storeu_pd(out + t, _mm256_mul_pd(_mm256_loadu_pd(x + t), _mm256_loadu_pd(e + t)));
    for (; t < len; ++t) out[t] = x[t] * e[t];
}

// The AVX2 form's sweep of one exponential: its steps one after the other (the elementwise ones
// compiled without FMA).
void avx2_exponential_column(const double *x, double rate, double amplitude, double *e, double *r, double *xe,
                             std::size_t len)
{
    avx2_negated_exponentials(x, rate, e, len);
    avx2_subtract_scaled(r, amplitude, e, len);
    if (xe) avx2_product(x, e, xe, len);
}

const PassKernel kPlain{plain_negated_exponentials, plain_exponential_column, plain_dot, plain_dots,
                        plain_difference, plain_subtract_scaled, plain_product, "plain"};
const PassKernel kAvx2{avx2_negated_exponentials, avx2_exponential_column, avx2_dot, avx2_dots,
                       avx2_difference, avx2_subtract_scaled, avx2_product, "AVX2"};

bool has_avx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

}  // namespace

const PassKernel &plain_pass_kernel()
{
    return kPlain;
}

const PassKernel *avx2_pass_kernel()
{
    static const bool available = has_avx2();
    return available ? &kAvx2 : nullptr;
}

const PassKernel &pass_kernel()
{
    static const PassKernel &chosen =
        avx2_pass_kernel() && !plain_pass_asked() ? *avx2_pass_kernel() : plain_pass_kernel();
    return chosen;
}

}  // namespace tpmath
