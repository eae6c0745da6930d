// Reading the data set's text: every number the points file can hold reads bit for bit as C's
// strtod reads it (the reference here), on a table of tricky lines and on a large randomized set
// of number texts; and the lines outside the format are refused.
#include "brova/data_set_text.h"
#include "tests/strtod_point_line.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

uint64_t bits(double v)
{
    return std::bit_cast<uint64_t>(v);
}

bool parse(const std::string &line, double *re, double *im)
{
    return parse_point_line(line.data(), line.data() + line.size(), re, im);
}

}  // namespace

TEST(BrovaPointLine, TrickyLinesReadAsStrtodReadsThemOrAreRefused)
{
    enum Decision {
        Read,     // read, bit for bit as strtod reads it
        Refused,  // refused, as before
        Outside,  // strtod took it, but it is not a pair of decimal numbers with white space between
    };
    struct Case {
        std::string line;
        Decision decision;
    };
    const Case cases[] = {
        {"1e5 2", Read},
        {" 1 2 ", Read},
        {"\t-1.5\v\f+2.25\r", Read},
        {"+1 -2", Read},
        {"1. .5", Read},
        {"-0 +0", Read},
        {"00012.500 -0.000", Read},
        {"1E+05 2e-005", Read},
        {"4.9e-324 -2.2250738585072011e-308", Read},                // smallest denormal, largest denormal
        {"2.4703282292062328e-324 2.4703282292062327e-324", Read},  // just above / below half of it
        {"1.7976931348623157e308 1.7976931348623159e308", Read},    // largest double; rounds up to inf
        {"1e400 -1e400", Read},                                     // beyond the range: infinities
        {"1e-400 -1e-400", Read},                                   // below the range: zeros
        {"0e99999999999999999999 1e-99999999999999999999", Read},
        {"inf -Infinity", Read},
        {"nan -NaN", Read},
        {"+inf +nan", Read},
        {"nan(123) nan()", Read},  // strtod keeps the payload
        {"0.1000000000000000055511151231257827021181583404541015625 "
         "9007199254740993.000000000000000000000000000000000000001",
         Read},
        {"1,2", Refused},
        {"1 2 3", Refused},
        {"1", Refused},
        {"1e 2", Refused},
        {"1e+ 2", Refused},
        {"1 2e", Refused},
        {"1 2 # remark", Refused},
        {"+-1 2", Refused},
        {"++1 2", Refused},
        {"- 1 2", Refused},
        {". 2", Refused},
        {"infin 2", Refused},
        {"nan( 2", Refused},
        {"1 x", Refused},
        {"1 2\x01", Refused},
        {"0x10 1", Outside},  // hexadecimal
        {"1 0x1p3", Outside},
        {"1-2", Outside},  // no white space between the two numbers
        {"1.5.5", Outside},
        {"-1e5+3", Outside},
        {"1 2\0junk"s, Outside},  // a zero byte (a damaged file)
    };
    for (const Case &c : cases) {
        double re = 7, im = 7, want_re = 7, want_im = 7;
        const bool read = parse(c.line, &re, &im);
        const bool strtod_read = strtod_point_line(c.line, &want_re, &want_im);
        EXPECT_EQ(c.decision == Read, read) << c.line;
        EXPECT_EQ(c.decision != Refused, strtod_read) << c.line;
        if (read && strtod_read) {
            EXPECT_EQ(bits(want_re), bits(re)) << c.line;
            EXPECT_EQ(bits(want_im), bits(im)) << c.line;
        }
        // The same line in a points file, after a point and with either line end, last or not.
        for (const char *ending : {"\n", "\r\n", ""}) {
            const std::string text = "1 2\n" + c.line + ending;
            double file_re[2] = {7, 7}, file_im[2] = {7, 7};
            const PointsResult points = parse_points(text.data(), text.size(), 2, file_re, file_im);
            EXPECT_EQ(c.decision == Read ? 2 : -1, points.count) << c.line;
            if (c.decision == Read && strtod_read) {
                EXPECT_EQ(bits(want_re), bits(file_re[1])) << c.line;
                EXPECT_EQ(bits(want_im), bits(file_im[1])) << c.line;
            }
        }
    }
}

TEST(BrovaPointLine, ValuesAtTheEdgesOfTheDoubleRange)
{
    struct Case {
        const char *line;
        uint64_t re, im;
    };
    const Case cases[] = {
        {"-0 0", 0x8000000000000000u, 0},
        {"4.9e-324 -2.2250738585072011e-308", 1, 0x800fffffffffffffu},
        {"1e400 -1e400", 0x7ff0000000000000u, 0xfff0000000000000u},
        {"1e-400 -1e-400", 0, 0x8000000000000000u},
        {"1.7976931348623157e308 1.7976931348623159e308", 0x7fefffffffffffffu, 0x7ff0000000000000u},
        {"nan -nan", 0x7ff8000000000000u, 0xfff8000000000000u},
        {"nan(123) nan(0x5)", 0x7ff800000000007bu, 0x7ff8000000000005u},
        {"0.1 9007199254740993", 0x3fb999999999999au, 0x4340000000000000u},  // 2^53 + 1 rounds to even
    };
    for (const Case &c : cases) {
        double re = 0, im = 0;
        ASSERT_TRUE(parse(c.line, &re, &im)) << c.line;
        EXPECT_EQ(c.re, bits(re)) << c.line;
        EXPECT_EQ(c.im, bits(im)) << c.line;
    }
}

// Number texts of every shape a writer of decimal numbers produces, and near the halfway points
// between neighbouring doubles where rounding is hardest: each must read bit for bit as strtod
// reads it.
TEST(BrovaPointLine, RandomNumberTextsReadBitForBitAsStrtodReadsThem)
{
    std::mt19937_64 random(20240517);
    const auto pick = [&](uint64_t n) { return random() % n; };
    const auto digits = [&](size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i) text += char('0' + pick(10));
        return text;
    };
    const auto random_double = [&] {
        double v;
        do v = std::bit_cast<double>(random());
        while (std::isnan(v));
        return v;
    };
    const auto number_text = [&]() -> std::string {
        char text[160];
        switch (pick(6)) {
        case 0: snprintf(text, sizeof text, "%.17g", random_double()); return text;
        case 1: snprintf(text, sizeof text, "%.*g", int(1 + pick(17)), random_double()); return text;
        case 2: snprintf(text, sizeof text, "%.*E", int(pick(22)), random_double()); return text;
        case 3: {
            const double v = std::ldexp(double(random() >> 11), int(pick(120)) - 80);
            snprintf(text, sizeof text, "%.*f", int(pick(30)), v);
            return text;
        }
        case 4: {  // halfway between two neighbouring doubles, exact, then nudged
            const double v = random_double();
            const long double mid = (static_cast<long double>(v) + std::nextafter(v, HUGE_VAL)) / 2;
            snprintf(text, sizeof text, "%.*Le", int(pick(3) == 0 ? 60 : 16 + pick(10)), mid);
            std::string s = text;
            const size_t e = s.find_first_of("eE");
            if (e != std::string::npos && pick(2) == 0) {  // nudge a digit of the mantissa up or down
                const size_t at = e - 1 - pick(4);
                if (s[at] >= '0' && s[at] <= '9') s[at] = char('0' + (s[at] - '0' + 9 + 2 * pick(2)) % 10);
            }
            return s;
        }
        default: {  // digits as any writer might give them
            std::string s = pick(3) == 0 ? "-" : pick(4) == 0 ? "+" : "";
            const bool point = pick(3) != 0;
            std::string integer = digits(pick(25)), fraction = point ? digits(pick(30)) : "";
            if (integer.empty() && fraction.empty()) integer = digits(1);
            s += integer;
            if (point) s += "." + fraction;
            if (pick(2) == 0) {
                s += pick(2) == 0 ? "e" : "E";
                s += pick(3) == 0 ? "-" : pick(3) == 0 ? "+" : "";
                s += pick(4) == 0 ? digits(1 + pick(5)) : std::to_string(pick(340));
            }
            return s;
        }
        }
    };

    constexpr int kPoints = 300000;
    std::vector<std::string> texts;
    std::string file;
    for (int i = 0; i < 2 * kPoints; ++i) {
        texts.push_back(number_text());
        file += texts.back() + (i % 2 == 0 ? " " : "\n");
    }
    std::vector<double> re(kPoints), im(kPoints);
    const PointsResult result = parse_points(file.data(), file.size(), kPoints, re.data(), im.data());
    ASSERT_EQ(kPoints, result.count) << "refused line " << result.line_number << ": "
                                     << texts[2 * (result.line_number - 1)] << " "
                                     << texts[2 * (result.line_number - 1) + 1];
    int differ = 0;
    for (int i = 0; i < 2 * kPoints && differ < 10; ++i) {
        char *end = nullptr;
        const double want = strtod(texts[i].c_str(), &end);
        ASSERT_EQ('\0', *end) << texts[i];
        const double got = i % 2 == 0 ? re[i / 2] : im[i / 2];
        if (bits(want) != bits(got)) {
            ++differ;
            ADD_FAILURE() << texts[i] << ": strtod " << std::hex << bits(want) << ", read " << bits(got);
        }
    }
}

TEST(BrovaPoints, LinesAreCountedAndTheFirstBadOneIsNamed)
{
    struct Case {
        std::string text;
        int32_t capacity;
        int32_t count;  // -1: refused
        size_t line;    // the refused line
        bool too_many;
        std::string quoted;
    };
    const Case cases[] = {
        {"", 4, 0, 0, false, ""},
        {"# only a remark\n\n   \n\t# indented remark\r\n", 4, 0, 0, false, ""},
        {"1 2\r\n3 4", 4, 2, 0, false, ""},  // no newline after the last line
        {"# re im\n1 2\n\n3 four\n5 6\n", 4, -1, 4, false, "\"3 four\""},
        {"1 2\n3 4\n5 6\n", 2, -1, 3, true, "\"5 6\""},
        {"1 2\n3 4\n# more\n\n", 2, 2, 0, false, ""},  // remarks after the last point are fine
        {"1 2\n\0\0\0\0\n"s, 4, -1, 2, false, "\"\\x00\\x00\\x00\\x00\""},
        {"1 2\r\n1,5 2\r\n", 4, -1, 2, false, "\"1,5 2\""},  // "\r\n" left out of the quote
    };
    for (const Case &c : cases) {
        double re[4] = {}, im[4] = {};
        const PointsResult r = parse_points(c.text.data(), c.text.size(), c.capacity, re, im);
        EXPECT_EQ(c.count, r.count) << c.text;
        EXPECT_EQ(c.line, r.line_number) << c.text;
        EXPECT_EQ(c.too_many, r.too_many) << c.text;
        if (r.count < 0) {
            char quoted[256];
            quote_line(r.line_begin, r.line_end, quoted, sizeof quoted);
            EXPECT_EQ(c.quoted, quoted) << c.text;
        }
    }
}

TEST(BrovaPoints, QuotedLinesStayOneLineOfPlainText)
{
    const auto quote = [](const std::string &line, size_t size = 256) {
        char out[256];
        quote_line(line.data(), line.data() + line.size(), out, size);
        return std::string(out);
    };
    EXPECT_EQ(R"("1.5 abc")", quote("1.5 abc \t\r"));
    EXPECT_EQ(R"("say \"x\" \\ y")", quote("say \"x\" \\ y"));
    EXPECT_EQ(R"("\x1B[2J\xC2\xB5s\x0D1")", quote("\x1b[2J\xc2\xb5s\r1"));
    EXPECT_EQ("\"" + std::string(60, '7') + "...\"", quote(std::string(500, '7')));
    EXPECT_EQ(R"("1.)", quote("1.5 abc", 4));  // a small buffer: cut, still terminated
    EXPECT_EQ("", quote("1.5", 1));
}

TEST(BrovaParameters, NamesIgnoreCaseTheLastLineCountsAndValuesAreCut)
{
    const std::string text = "# host parameters\nSF 20.1\n  filter\t200kHz  extra\r\nsf 20.2 MHz\nempty\n"
                             "empty   \nlong " +
                             std::string(100, 'v');
    const auto find = [&](const char *name, size_t room = 32) {
        char value[128] = "untouched";
        return find_parameter(text.data(), text.size(), name, value, room) ? std::string(value)
                                                                           : "(none) " + std::string(value);
    };
    EXPECT_EQ("20.2", find("sf"));
    EXPECT_EQ("200kHz", find("FILTER"));
    EXPECT_EQ("(none) untouched", find("empty"));
    EXPECT_EQ("(none) untouched", find("rg"));
    EXPECT_EQ("(none) untouched", find("s"));  // names match whole
    EXPECT_EQ(std::string(31, 'v'), find("long"));
    EXPECT_EQ("20", find("sf", 3));
}
