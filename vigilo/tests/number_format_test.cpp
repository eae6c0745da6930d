// The clipboard's general number format, the two-decimal format and rounding of halves to even.
#include "number_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vigilo::FormatFixed2;
using vigilo::FormatGeneral;
using vigilo::RoundHalfEven;

// The expected texts keep at most 15 significant digits, so 17-digit noise such as
// 406.85000000000002 or 0.1 + 0.2 reads back short, and 123456789012345678 becomes
// 1.23456789012346E17. From 1E15 up, and for 1.5E-7 and -2E-9, an upper-case E appears with no
// plus sign and no padded exponent.
TEST(NumberFormatTest, GeneralFormat)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {512, "512"},
        {0, "0"},
        {1023, "1023"},
        {406.85, "406.85"},
        {117 * 0.05 + 401, "406.85"},  // 406.85000000000002 at 17 digits
        {25.3203125, "25.3203125"},
        {511.9921875, "511.9921875"},
        {0.1 + 0.2, "0.3"},
        {-3.25, "-3.25"},
        {100000, "100000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {1.5e-7, "1.5E-7"},
        {-2e-9, "-2E-9"},
    };
    for (const auto &c : cases) EXPECT_EQ(FormatGeneral(c.value), c.text) << c.value;
    // The second argument takes the place of the decimal point; a whole number has none to
    // replace.
    EXPECT_EQ(FormatGeneral(406.85, ","), "406,85");
    EXPECT_EQ(FormatGeneral(512, ","), "512");
}

TEST(NumberFormatTest, TwoDecimals)
{
    EXPECT_EQ(FormatFixed2(25.3203125), "25.32");
    EXPECT_EQ(FormatFixed2(511.9921875), "511.99");
    // Zero still gets both decimals.
    EXPECT_EQ(FormatFixed2(0), "0.00");
    EXPECT_EQ(FormatFixed2(25.3203125, ","), "25,32");
}

// Only exact halves go to the even neighbour (250.5 to 250, 251.5 to 252, -2.5 to -2); 2.4999 and
// 2.5001 round to the nearest as usual.
TEST(NumberFormatTest, HalvesRoundToEven)
{
    const struct {
        double value, rounded;
    } cases[] = {
        {250.5, 250}, {251.5, 252}, {25.5, 26}, {24.5, 24},  {0.5, 0},    {1.5, 2},
        {-0.5, 0},    {-1.5, -2},   {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {50, 50},
    };
    // For -0.5 the check passes whether the result is 0.0 or -0.0, since the two compare equal.
    for (const auto &c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

}  // namespace
