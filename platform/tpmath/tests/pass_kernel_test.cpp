// The two forms of the pass's arithmetic against the C library and long-double sums: exponentials
// over the whole range of double, subnormal results and overflow included, and inner products.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "pass_kernel.h"

namespace {

std::vector<const tpmath::PassKernel *> Forms()
{
    std::vector<const tpmath::PassKernel *> forms{&tpmath::plain_pass_kernel()};
    if (tpmath::avx2_pass_kernel()) forms.push_back(tpmath::avx2_pass_kernel());
    return forms;
}

// Distance in units in the last place between two finite doubles of the same sign.
double Ulps(double got, double want)
{
    if (got == want) return 0.0;
    const double unit =
        want == 0.0 ? DBL_TRUE_MIN : std::nextafter(std::fabs(want), INFINITY) - std::fabs(want);
    return std::fabs(got - want) / unit;
}

TEST(PassKernel, ExponentialsAgreeWithTheCLibraryOverTheWholeRange)
{
    std::vector<double> x;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> wide(-745.2, 709.8), narrow(-1.0, 1.0);
    for (int k = 0; k < 20000; ++k) x.push_back(k % 2 ? wide(rng) : narrow(rng));
    // The edges: zero, the subnormal range, underflow to zero, the largest result and overflow.
    for (double v :
         std::initializer_list<double>{0.0, -1e-300, 1e-300, -708.3, -708.5, -744.4, -745.1, -745.2, -746.0,
                                       -800.0, 709.7, 709.79, 709.8, 710.0, 1000.0, -INFINITY, INFINITY})
        x.push_back(v);
    for (const tpmath::PassKernel *form : Forms()) {
        // exp(-rate * x) with rate -1, in blocks of every length from 1 to 11 and one long one.
        std::vector<double> out(x.size());
        std::size_t at = 0;
        for (std::size_t len = 1; at < x.size(); len = len == 11 ? x.size() : len + 1) {
            const std::size_t n = std::min(len, x.size() - at);
            form->negated_exponentials(x.data() + at, -1.0, out.data() + at, n);
            at += n;
        }
        double worst = 0.0;
        for (std::size_t k = 0; k < x.size(); ++k) {
            const double want = std::exp(x[k]);
            if (std::isinf(want) || want == 0.0) {
                EXPECT_EQ(out[k], want) << form->name << " exp(" << x[k] << ")";
                continue;
            }
            worst = std::max(worst, Ulps(out[k], want));
            ASSERT_LE(Ulps(out[k], want), 2.0) << form->name << " exp(" << x[k] << ") = " << out[k];
        }
        std::printf("%s: worst %.2g units in the last place\n", form->name, worst);
    }
}

TEST(PassKernel, InnerProductsAndTotalsAgreeWithLongDoubleSums)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (std::size_t len : std::initializer_list<std::size_t>{0, 1, 3, 15, 16, 17, 255, 256}) {
        std::vector<double> a(len), b(len), ones(len, 1.0);
        long double dot = 0.0L, total = 0.0L, size = 0.0L;
        for (std::size_t t = 0; t < len; ++t) {
            a[t] = value(rng);
            b[t] = value(rng);
            dot += static_cast<long double>(a[t]) * b[t];
            total += a[t];
            size += std::fabs(a[t]) + std::fabs(a[t] * b[t]);
        }
        for (const tpmath::PassKernel *form : Forms()) {
            const double tolerance = 4.0 * DBL_EPSILON * static_cast<double>(size) + DBL_TRUE_MIN;
            EXPECT_NEAR(form->dot(a.data(), b.data(), len), static_cast<double>(dot), tolerance)
                << form->name << len;
            // A total is the inner product with a column of ones (the pass forms it so).
            const double *column = a.data();
            double sum = 0.0;
            form->dots(ones.data(), &column, 1, len, &sum);
            EXPECT_NEAR(sum, static_cast<double>(total), tolerance) << form->name << len;
        }
    }
}

// Several inner products with one column at once give each the bits of its own dot, whatever
// their number (the forms take them in groups) and the length (whole groups of points and those
// left over).
TEST(PassKernel, InnerProductsAtOnceHaveTheBitsOfEachAlone)
{
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    for (std::size_t len : std::initializer_list<std::size_t>{0, 1, 2, 3, 4, 5, 15, 16, 17, 31, 33, 255, 256}) {
        std::vector<std::vector<double>> columns(10, std::vector<double>(len));
        for (auto &c : columns)
            for (double &v : c) v = value(rng) * std::exp(4.0 * value(rng));
        std::vector<const double *> others;
        for (std::size_t k = 1; k < columns.size(); ++k) others.push_back(columns[k].data());
        for (const tpmath::PassKernel *form : Forms())
            for (std::size_t count = 0; count <= others.size(); ++count) {
                std::vector<double> sums(count + 1, -1.0);
                form->dots(columns[0].data(), others.data(), count, len, sums.data());
                for (std::size_t k = 0; k < count; ++k)
                    EXPECT_EQ(sums[k], form->dot(columns[0].data(), others[k], len))
                        << form->name << " " << count << " at once, length " << len << ", product " << k;
                EXPECT_EQ(sums[count], -1.0) << form->name << ": written beyond the products asked for";
            }
    }
}

// The elementwise steps round each operation once, as the expressions written out do, in both
// forms: a fused multiply-add would change the last bits, and the fits with them.
TEST(PassKernel, ElementwiseStepsGiveTheBitsOfTheWrittenExpressions)
{
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    for (std::size_t len : std::initializer_list<std::size_t>{0, 1, 3, 4, 5, 255, 256}) {
        std::vector<double> x(len), e(len), r0(len);
        for (std::size_t t = 0; t < len; ++t) x[t] = value(rng), e[t] = value(rng), r0[t] = value(rng);
        const double c = value(rng), a = value(rng);
        for (const tpmath::PassKernel *form : Forms()) {
            std::vector<double> diff(len), r = r0, prod(len);
            form->difference(x.data(), c, diff.data(), len);
            form->subtract_scaled(r.data(), a, e.data(), len);
            form->product(x.data(), e.data(), prod.data(), len);
            for (std::size_t t = 0; t < len; ++t) {
                volatile double scaled = a * e[t];  // rounded on its own before the subtraction
                EXPECT_EQ(diff[t], x[t] - c) << form->name << " " << len << " " << t;
                EXPECT_EQ(r[t], r0[t] - scaled) << form->name << " " << len << " " << t;
                EXPECT_EQ(prod[t], x[t] * e[t]) << form->name << " " << len << " " << t;
            }
        }
    }
}

// One exponential's sweep gives the bits of its steps taken one by one: the exponentials, the
// residual less the scaled column, and the column times x (or none where not asked for).
TEST(PassKernel, ExponentialSweepGivesTheBitsOfItsSteps)
{
    std::mt19937_64 rng(19);
    std::uniform_real_distribution<double> value(0.0, 5.0);
    for (std::size_t len : std::initializer_list<std::size_t>{0, 1, 3, 4, 5, 15, 16, 17, 255, 256}) {
        std::vector<double> x(len), r0(len);
        for (std::size_t t = 0; t < len; ++t) x[t] = value(rng), r0[t] = value(rng) - 2.5;
        for (const tpmath::PassKernel *form : Forms())
            for (const double rate : {0.0, 0.7, 3.1, -1.3, 200.0})
                for (const bool with_product : {false, true}) {
                    const double amplitude = 0.37;
                    std::vector<double> e(len), r = r0, xe(len, -7.0);
                    form->exponential_column(x.data(), rate, amplitude, e.data(), r.data(),
                                             with_product ? xe.data() : nullptr, len);
                    std::vector<double> e_alone(len), r_alone = r0, xe_alone(len, -7.0);
                    form->negated_exponentials(x.data(), rate, e_alone.data(), len);
                    form->subtract_scaled(r_alone.data(), amplitude, e_alone.data(), len);
                    if (with_product) form->product(x.data(), e_alone.data(), xe_alone.data(), len);
                    for (std::size_t t = 0; t < len; ++t) {
                        EXPECT_EQ(e[t], e_alone[t]) << form->name << " rate " << rate << " " << len << " " << t;
                        EXPECT_EQ(r[t], r_alone[t]) << form->name << " rate " << rate << " " << len << " " << t;
                        EXPECT_EQ(xe[t], xe_alone[t]) << form->name << " rate " << rate << " " << len << " " << t;
                    }
                }
    }
}

// The form in use is chosen once per process, so each choice is looked at in a process of its own
// (a death test that starts the test program afresh).
TEST(PassKernel, TheEnvironmentCanForceThePlainForm)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string best = tpmath::avx2_pass_kernel() ? "AVX2" : "plain";
    struct Case {
        const char *value;  // null: unset
        std::string form;
    };
    for (const Case &c : {Case{"1", "plain"}, Case{"yes", "plain"}, Case{"0", best}, Case{"", best},
                          Case{nullptr, best}}) {
        EXPECT_EXIT(
            {
                if (c.value)
                    setenv(tpmath::kPlainPassVariable, c.value, 1);
                else
                    unsetenv(tpmath::kPlainPassVariable);
                std::exit(tpmath::pass_kernel().name == c.form ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << (c.value ? c.value : "unset");
    }
}

}  // namespace
