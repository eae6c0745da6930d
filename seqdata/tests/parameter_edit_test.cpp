// Setting parameters of a series in a parameter file: the names' lines take the value, every other
// line is kept byte for byte, a missing name is added.
#include "parameter_edit.h"

#include <gtest/gtest.h>

namespace {

TEST(ParameterEdit, NamesTakeTheValueAndEveryOtherLineIsKept)
{
    struct Case {
        const char *what, *text;
        std::vector<std::string> names;
        const char *expected;
    };
    const Case cases[] = {
        {"one name", "NS 16\nD1 100\nRG 60\n", {"D1"}, "NS 16\nD1 5000\nRG 60\n"},
        {"letter case as the programs match it", "ns 16\ng1 10\nG2 10\n", {"G1", "g2"}, "ns 16\ng1 5000\nG2 5000\n"},
        {"indentation and a CR LF line end kept", "NS 16\r\n  D1 100 old\r\n", {"D1"}, "NS 16\r\n  D1 5000\r\n"},
        {"a missing name added at the end", "NS 16", {"D1"}, "NS 16\nD1 5000\n"},
        {"a name inside another's value is no name", "Filter D1\nD1x 3\n", {"D1"}, "Filter D1\nD1x 3\nD1 5000\n"},
        {"blank and odd lines kept", "\n# note\nD1 1\n\n", {"D1"}, "\n# note\nD1 5000\n\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(seqdata::with_parameters(c.text, c.names, "5000"), c.expected) << c.what;
}

}  // namespace
