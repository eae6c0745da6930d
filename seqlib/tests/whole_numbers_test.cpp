// The exact rounding and wrapping of the library against the C library's llround and fmod, on the
// halves, the ends of the ranges and many random values.
#include "whole_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(WholeNumbers, RoundingAgreesWithLlround)
{
    // The cases are halves on both sides, products that miss a whole hundred, and the largest
    // double below 0.5, where floor(value + 0.5) would give 1. They also cover the ends of the
    // int32 range and 2^52 - 0.5, the largest double with a half.
    for (double value : {0.0, 0.5, -0.5, 1.5, -2.5, 2.504 * 100, 2.506 * 100, 0.49999999999999994,
                         -0.49999999999999994, 2147483647.4, -2147483648.4, 4503599627370495.5}) {
        EXPECT_EQ(static_cast<double>(std::llround(value)), rounded_half_away(value)) << value;
    }
    // A fixed seed keeps failures repeatable; the range is that of 32-bit tick counts.
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> ticks(-2147483648.0, 2147483647.0);
    for (int i = 0; i < 100000; ++i) {
        const double value = ticks(random);
        ASSERT_EQ(static_cast<double>(std::llround(value)), rounded_half_away(value)) << value;
    }
}

TEST(WholeNumbers, WrappingAgreesWithFmod)
{
    for (double modulus : {65536.0, 4294967296.0}) {
        // The cases cover both signs, exact multiples, values past 2^53 and past int64, and values
        // up to 1e300; 2^84 + 2^33 is a multiple of both moduli.
        for (double whole :
             {0.0, -1.0, 1.0, modulus, -modulus, modulus - 1, 3 * modulus + 7, 9007199254740993.0 - 1,
              -9007199254740992.0, 1e19, -1e19, 1e300, -1e300, 0x1p84, 0x1p84 + 0x1p33}) {
            // EXPECT_EQ finds -0.0 equal to 0.0, so the sign of a zero result goes unchecked.
            EXPECT_EQ(std::fmod(whole, modulus), modulo_power_of_two(whole, modulus)) << whole;
        }
        std::mt19937_64 random(modulus == 65536.0 ? 1 : 2);
        std::uniform_real_distribution<double> exponent(0, 300);
        for (int i = 0; i < 100000; ++i) {
            // Whole numbers with magnitudes from 1 to 2^300, alternating in sign.
            const double whole = std::trunc(std::pow(2.0, exponent(random)) * (i % 2 ? 1 : -1));
            ASSERT_EQ(std::fmod(whole, modulus), modulo_power_of_two(whole, modulus)) << whole;
        }
    }
}
