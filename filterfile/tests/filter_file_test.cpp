// The filter-file reader: the shipped filters and the documented example against their numbers,
// and the two rules that read a real (the sequence programs' and matexport's) side by side.
#include "filterfile/filter_file.h"
#include "filterfile/filter_numbers.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <strings.h>

namespace {

// Points the installation folder at `root` for the life of the object.
class InstallationRoot {
public:
    explicit InstallationRoot(const std::filesystem::path &root) { setenv("TESSORA_ROOT", root.c_str(), 1); }
    ~InstallationRoot() { unsetenv("TESSORA_ROOT"); }
};

// A scratch installation whose filters folder holds the files a test writes.
class FilterFolder {
public:
    FilterFolder() : root_(scratch_.path()) { std::filesystem::create_directory(scratch_ / "filters"); }
    void write(const std::string &name, const std::string &text) const
    {
        scratch_.write("filters/" + name, text);
    }

private:
    ScratchFolder scratch_;
    InstallationRoot root_;
};

FilterValues read_filter_named(const char *name)
{
    FilterValues v;
    EXPECT_TRUE(filter_file_read(name, &v)) << name;
    return v;
}

bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The shipped filters, as their files and the sample installation's guide give them.
struct ShippedFilter {
    const char *name;
    int32_t cic, filter_control, drop_points;
    double group_delay_us, sw_hz, overhead_us;
};
const ShippedFilter kShipped[] = {
    {"1MHz", 50, 0, 4, 2.5, 1000000, 6},
    {"500kHz", 100, 0, 4, 5, 500000, 8},
    {"200kHz", 250, 1, 6, 12.5, 200000, 10},
    {"100kHz", 500, 1, 8, 25, 100000, 12.5},
};

}  // namespace

TEST(FilterFile, ShippedFiltersGiveTheirNumbersByBothRules)
{
    InstallationRoot root(TESSORA_SAMPLE_ROOT);
    for (const ShippedFilter &f : kShipped) {
        const FilterValues v = read_filter_named(f.name);
        EXPECT_TRUE(v.has_cic && v.has_filter_control && v.has_drop_points && v.has_group_delay && v.has_sw &&
                    v.has_overhead)
            << f.name;
        EXPECT_EQ(f.cic, v.cic) << f.name;
        EXPECT_EQ(f.filter_control, v.filter_control) << f.name;
        EXPECT_EQ(f.drop_points, v.drop_points) << f.name;
        EXPECT_EQ(f.group_delay_us, v.group_delay_us) << f.name;
        EXPECT_EQ(f.sw_hz, v.sw_hz) << f.name;
        EXPECT_EQ(f.sw_hz, v.exported_sw_hz) << f.name;
        EXPECT_EQ(f.overhead_us, v.overhead_us) << f.name;
        EXPECT_EQ(static_cast<uint32_t>(f.cic - 1), filter_decimation_word(v.cic, false)) << f.name;
        EXPECT_EQ(static_cast<uint32_t>(f.drop_points - 1), filter_drop_points_word(v.drop_points)) << f.name;
    }
    // Names are matched without regard to case, as on the instrument PC.
    EXPECT_EQ(100000, read_filter_named("100KHZ").sw_hz);
}

TEST(FilterFile, DocumentedExampleGivesItsWords)
{
    // CIC 50, FilterControl 3, DropPoints 8: decimation words 49 (19 on the slow-clock board),
    // filter control 3, dropped-point words 7.
    FilterFolder folder;
    folder.write("example", "CIC 50\nFilterControl 3\nDropPoints 8\nSW 100000\nOverhead 12.5\n");
    const FilterValues v = read_filter_named("example");
    EXPECT_EQ(49u, filter_decimation_word(v.cic, false));
    EXPECT_EQ(19u, filter_decimation_word(v.cic, true));
    EXPECT_EQ(3u, filter_control_word(v.filter_control));
    EXPECT_EQ(7u, filter_drop_points_word(v.drop_points));
    EXPECT_EQ(100000, v.sw_hz);
    EXPECT_EQ(12.5, v.overhead_us);
    EXPECT_FALSE(v.has_group_delay) << "a key the file lacks is absent, not 0";

    // The registers take the low 32 bits; the file's integers are held to 32 bits first.
    folder.write("edges", "CIC 0\nDropPoints 0\nFilterControl -1\n");
    const FilterValues e = read_filter_named("edges");
    EXPECT_EQ(0xFFFFFFFFu, filter_decimation_word(e.cic, false));
    EXPECT_EQ(0xFFFFFFFFu, filter_drop_points_word(e.drop_points));
    EXPECT_EQ(0xFFFFFFFFu, filter_control_word(e.filter_control));
    folder.write("huge", "CIC 99999999999\nDropPoints -99999999999\n");
    const FilterValues h = read_filter_named("huge");
    EXPECT_EQ(INT32_MAX, h.cic);
    EXPECT_EQ(INT32_MIN, h.drop_points);
    EXPECT_EQ(static_cast<uint32_t>(INT32_MAX - 1), filter_decimation_word(h.cic, false));
    EXPECT_EQ(0x7FFFFFFFu, filter_drop_points_word(h.drop_points));
}

TEST(FilterFile, FileThatCannotBeReadGivesNothing)
{
    FilterFolder folder;
    std::filesystem::create_directory(std::filesystem::path(std::getenv("TESSORA_ROOT")) / "filters" / "sub");
    for (const char *name : {"missing", "sub", "../filters/missing", "", "."}) {
        FilterValues v;
        v.has_sw = true;
        EXPECT_FALSE(filter_file_read(name, &v)) << name;
        EXPECT_FALSE(v.has_sw) << name;
    }
}

// Shipped filters written the ways an editor or the instrument PC may write them: each still gives
// its spectral width by both rules.
TEST(FilterFile, BothRulesGiveTheShippedWidthsInEveryWriting)
{
    FilterFolder folder;
    const std::string writings[] = {"SW %s\n",   "SW %s\r\n",  "sw %s\n",           "SW     %s\n",
                                    "SW \t%s\n", "SW %s Hz\n", "SW %sHz\r\n",       "SW +%s\n",
                                    "SW %s.0\n", "SW %s.\n",   "\xEF\xBB\xBFSW %s", "SW 1\nSW %s\n"};
    for (const ShippedFilter &f : kShipped) {
        const std::string width = std::to_string(static_cast<long>(f.sw_hz));
        for (const std::string &writing : writings) {
            std::string text = writing;
            text.replace(text.find("%s"), 2, width);
            folder.write("f", text);
            const FilterValues v = read_filter_named("f");
            EXPECT_EQ(f.sw_hz, v.sw_hz) << text;
            EXPECT_EQ(f.sw_hz, v.exported_sw_hz) << text;
        }
    }
}

// Where the rules part, and how: the sequence programs read a real as strtod does, matexport only a
// leading decimal number; the real rule ends the value at a carriage return.
TEST(FilterNumbers, RealRulesPartOnlyOnHexInfNanAndAReturnBeforeTheNumber)
{
    struct Case {
        const char *value;
        double real, decimal;
    };
    const Case cases[] = {
        {"0x186A0", 100000, 0},      {"-0X10", -16, -0.0}, {"0x.8p1", 1, 0},         {"inf", INFINITY, 0},
        {"-Infinity", -INFINITY, 0}, {"\r5", 0, 5},        {" \r 2.5e5", 0, 250000},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(same_bits(c.real, filter_real(c.value))) << c.value;
        EXPECT_TRUE(same_bits(c.decimal, leading_decimal(c.value))) << c.value;
    }
    EXPECT_TRUE(std::isnan(filter_real("nan")));
    EXPECT_EQ(0.0, leading_decimal("nan"));
}

// Fuzz-like: on random text of signs, digits, points, exponents, blanks, returns and letters, the two
// real rules agree bit for bit except in the cases above.
TEST(FilterNumbers, RealRulesAgreeOnEverythingElse)
{
    const std::string alphabet = "0123456789012345678901234567890123456789..eE++--  \t\rxXaAfFiInNHz";
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1), length(0, 16);
    int agreed = 0, parted = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n) text += alphabet[letter(random)];

        // Which of the documented cases the text is in, found without either rule.
        std::size_t start = 0;
        bool return_first = false;
        while (start < text.size() && std::strchr(" \t\r", text[start]) != nullptr)
            return_first |= text[start++] == '\r';
        std::string rest = text.substr(start);
        if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) rest.erase(0, 1);
        const auto starts = [&rest](const char *word) {
            return strncasecmp(rest.c_str(), word, std::strlen(word)) == 0;
        };
        const auto hex_digit = [&rest](std::size_t at) {
            return at < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[at]));
        };
        const bool hex =
            starts("0x") && (hex_digit(2) || (rest.size() > 2 && rest[2] == '.' && hex_digit(3)));
        const bool documented_difference = return_first || hex || starts("inf") || starts("nan");

        const double real = filter_real(text.c_str());
        const double decimal = leading_decimal(text.c_str());
        if (!documented_difference) {
            ASSERT_TRUE(same_bits(real, decimal)) << '"' << text << "\": " << real << " and " << decimal;
            ++agreed;
        } else if (!same_bits(real, decimal)) {
            ++parted;
        }
    }
    EXPECT_GT(agreed, 100000);
    EXPECT_GT(parted, 100) << "the random text reaches the cases where the rules part";
}
