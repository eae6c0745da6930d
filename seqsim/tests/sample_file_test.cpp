// The sample file: what it reads, its defaults, and each refusal with its line and sentence.
#include "seqsim/sample_file.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace seqsim {
namespace {

// A complete sample that uses every section. The "# 1H when absent" after a value shows that an
// inline comment is cut from the value, because the test expects the plain number. Both components
// keep T2 within twice T1 (0.02 ≤ 0.4 s and 0.3 ≤ 3 s), so parsing it raises no warning.
const char kTwoComponents[] = R"(# A test sample
[sample]
name = two-component test sample
nucleus_gamma_hz_per_t = 42.577478e6   # 1H when absent
noise = 0.002
receiver_offset = 0
[rf]
p90_us = 10
at_rfa = 500
[gradients]
x_t_per_m = 0.01
y_t_per_m = 0.01
z_t_per_m = 0.01
[component fast]
m0 = 0.6
t1_s = 0.2
t2_s = 0.02
offset_hz = 0
diffusion_m2_per_s = 2.3e-9
[component slow]
m0 = 0.4
t1_s = 1.5
t2_s = 0.3
offset_hz = 0
diffusion_m2_per_s = 0.5e-9
)";

TEST(SampleFile, ReadsTheTwoComponentExample)
{
    std::vector<std::string> warnings;
    // The third argument collects warnings instead of throwing. An empty vector afterwards means
    // the file is accepted without remarks, not merely accepted.
    const Sample s = parse_sample_text(kTwoComponents, "two.ini", &warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(s.name, "two-component test sample");
    EXPECT_DOUBLE_EQ(s.gamma_hz_per_t, 42.577478e6);
    EXPECT_DOUBLE_EQ(s.noise, 0.002);
    EXPECT_DOUBLE_EQ(s.p90_us, 10.0);
    EXPECT_DOUBLE_EQ(s.at_rfa, 500.0);
    EXPECT_DOUBLE_EQ(s.gradient_t_per_m[2], 0.01);
    ASSERT_EQ(s.components.size(), 2u);
    EXPECT_EQ(s.components[0].name, "fast");
    EXPECT_DOUBLE_EQ(s.components[0].m0, 0.6);
    EXPECT_DOUBLE_EQ(s.components[0].t2_s, 0.02);
    EXPECT_DOUBLE_EQ(s.components[1].diffusion_m2_per_s, 0.5e-9);
    // larmor_mhz is optional. A file without the key leaves it empty rather than filling in a
    // default, unlike gamma, noise and lengths.
    EXPECT_FALSE(s.larmor_mhz.has_value());
}

TEST(SampleFile, DefaultsAndSpellings)
{
    // Capital section and key names, a byte-order mark, CR LF line ends, ";" comment lines, a
    // component name with blanks, no [sample] section: 1H, no noise, 10 mm lengths, the name from
    // the file.
    const std::string text = "\xEF\xBB\xBF; comment\r\n[RF]\r\nP90_us = 8.5\r\nat_rfa=800\r\n"
                             "[Component  bound water ]\r\nm0=+1\r\nT1_S=1\r\nt2_s=0.1\r\n";
    std::vector<std::string> warnings;
    // Without a [sample] name, the name comes from the path. "/x/y/water.sample.ini" loses its
    // folders and only its last extension, giving "water.sample".
    const Sample s = parse_sample_text(text, "/x/y/water.sample.ini", &warnings);
    EXPECT_EQ(s.name, "water.sample");
    EXPECT_DOUBLE_EQ(s.gamma_hz_per_t, kProtonGammaHzPerT);
    EXPECT_DOUBLE_EQ(s.noise, 0.0);
    EXPECT_DOUBLE_EQ(s.length_m[0], kDefaultLengthM);
    EXPECT_DOUBLE_EQ(s.line_width_hz, 0.0);
    EXPECT_DOUBLE_EQ(s.line_group_spacing_hz, 0.0);
    ASSERT_EQ(s.components.size(), 1u);
    EXPECT_EQ(s.components[0].name, "bound water");
    // "+1" is accepted as a plain decimal. offset_hz and diffusion_m2_per_s default to 0 when a
    // component leaves them out.
    EXPECT_DOUBLE_EQ(s.components[0].m0, 1.0);
    EXPECT_DOUBLE_EQ(s.components[0].offset_hz, 0.0);
    EXPECT_DOUBLE_EQ(s.components[0].diffusion_m2_per_s, 0.0);
}

TEST(SampleFile, MagnetKeys)
{
    // A null warnings pointer is allowed. The length keys belong to [sample], and a length not
    // given (y here) keeps kDefaultLengthM.
    const Sample s =
        parse_sample_text("[sample]\nlarmor_mhz = 20.0001\nline_width_hz = 40\nline_group_spacing_hz = 25\n"
                          "x_length_m = 0.004\n"
                          "z_length_m=0.02\n[rf]\np90_us=1\nat_rfa=1\n[component a]\nm0=1\nt1_s=1\n"
                          "t2_s=1\n",
                          "m.ini", nullptr);
    ASSERT_TRUE(s.larmor_mhz.has_value());
    EXPECT_DOUBLE_EQ(*s.larmor_mhz, 20.0001);
    EXPECT_DOUBLE_EQ(s.line_width_hz, 40.0);
    EXPECT_DOUBLE_EQ(s.line_group_spacing_hz, 25.0);
    EXPECT_DOUBLE_EQ(s.length_m[0], 0.004);
    EXPECT_DOUBLE_EQ(s.length_m[1], kDefaultLengthM);
    EXPECT_DOUBLE_EQ(s.length_m[2], 0.02);
}

TEST(SampleFile, LongT2IsSimulatedWithAWarning)
{
    std::vector<std::string> warnings;
    parse_sample_text("[rf]\np90_us=1\nat_rfa=1\n[component a]\nm0=1\nt1_s=0.2\nt2_s=0.5\n", "w.ini",
                      &warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("w.ini:7: warning: ", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find("longer than twice its T1"), std::string::npos) << warnings[0];
    // Exactly twice T1 is allowed without a word.
    warnings.clear();
    // T2 of exactly 0.4 s equals 2 × 0.2 s. The check is strictly "longer than", so no warning is
    // raised.
    parse_sample_text("[rf]\np90_us=1\nat_rfa=1\n[component a]\nm0=1\nt1_s=0.2\nt2_s=0.4\n", "w.ini",
                      &warnings);
    EXPECT_TRUE(warnings.empty());
}

TEST(SampleFile, SpreadsAreMediansWithTheirDecades)
{
    std::vector<std::string> warnings;
    // Key names match regardless of case (T2_spread_decades), and blanks around "=" are ignored.
    // T2 0.1 s against twice the median T1 (0.08 s) gives one warning.
    const Sample s = parse_sample_text("[rf]\np90_us=10\nat_rfa=500\n"
                                       "[component rock]\nm0=1\nt1_s=0.04\nt2_s=0.1\n"
                                           "T2_spread_decades=0.3\nt1_spread_decades = 0.3\n"
                                           "diffusion_m2_per_s=2e-9\nd_spread_decades=0.1\n",
                                       "r.ini", &warnings);
    ASSERT_EQ(s.components.size(), 1u);
    // EXPECT_EQ on doubles is exact here. The parsed text "0.3" must yield the same double as the
    // literal 0.3.
    EXPECT_EQ(s.components[0].t2_spread_decades, 0.3);
    EXPECT_EQ(s.components[0].t1_spread_decades, 0.3);
    EXPECT_EQ(s.components[0].d_spread_decades, 0.1);
    // The warning speaks of the medians: the bulk of the distributions, not their tails.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("has a median T2 of 0.1 s, longer than twice its median T1 of 0.04 s"),
              std::string::npos)
        << warnings[0];
}

// One file the parser must refuse. what labels the case in failure output, and text is the entire
// file.
struct Refusal {
    const char *what;
    std::string text;
    std::string message;  // the whole message
};

const std::string kRf = "[rf]\np90_us=10\nat_rfa=500\n";
const std::string kComponent = "[component a]\nm0=1\nt1_s=1\nt2_s=0.5\n";

TEST(SampleFile, RefusesWithFileLineAndSentence)
{
    const Refusal cases[] = {
        {"a line without =", kRf + "p90 10\n",
         "s.ini:4: \"p90 10\" is neither a [section] header nor a \"key = value\" line."},
        {"unknown section", "[magnet]\n",
         "s.ini:1: unknown section \"magnet\"; the sections are [sample], [rf], [gradients] and [component "
         "NAME]."},
        {"unknown key", kRf + "p180_us = 20\n",
         "s.ini:4: unknown key \"p180_us\" in [rf]; it takes p90_us and at_rfa."},
        {"unknown component key", kRf + kComponent + "t3_s = 1\n",
         "s.ini:8: unknown key \"t3_s\" in [component a]; it takes m0, t1_s, t2_s, offset_hz, "
         "diffusion_m2_per_s, t2_spread_decades, t1_spread_decades and d_spread_decades."},
        {"a spread beyond two decades", kRf + kComponent + "t2_spread_decades = 2.5\n",
         "s.ini:8: t2_spread_decades must be at most 2 decades; it is 2.5."},
        {"a negative spread", kRf + kComponent + "t1_spread_decades = -0.1\n",
         "s.ini:8: t1_spread_decades must be at least 0 decades; it is -0.1."},
        {"a diffusion spread without a median", kRf + kComponent + "d_spread_decades = 0.2\n",
         "s.ini:8: d_spread_decades spreads diffusion_m2_per_s about its median, which [component a] does "
         "not give above 0."},
        {"distributions beyond the phase graphs",
         kRf + "[component a]\nm0=1\nt1_s=1\nt2_s=0.5\ndiffusion_m2_per_s=1e-9\nt2_spread_decades=1\n"
               "t1_spread_decades=1\nd_spread_decades=1\n",
         "s.ini:4: with [component a] the distributions of the sample take 373248 quadrature nodes, more "
         "than the 10000 phase graphs seqsim simulates; give narrower spreads or fewer components."},
        {"missing value", kRf + kComponent + "offset_hz =   # none\n", "s.ini:8: offset_hz has no value."},
        {"key before a section", "m0 = 1\n", "s.ini:1: \"m0\" lies before any [section] header."},
        {"no key", kRf + "= 5\n", "s.ini:4: the line has no key before \"=\"."},
        {"unclosed header", "[rf\n", "s.ini:1: the section header \"[rf\" has no \"]\"."},
        {"text after header", "[rf] x\n", "s.ini:1: text follows the section header \"[rf]\"."},
        {"nameless component", kRf + "[component]\n",
         "s.ini:4: [component] needs a name, as in [component fast]."},
        {"component twice", kRf + kComponent + "[component A]\n",
         "s.ini:8: a component named \"A\" appears a second time (first on line 4)."},
        {"section twice", kRf + kComponent + "[rf]\n",
         "s.ini:8: [rf] appears a second time (first on line 1)."},
        {"key twice", kRf + kComponent + "T1_s = 2\n",
         "s.ini:8: T1_s is given a second time in [component a] (first on line 6)."},
        {"a unit after the number", kRf + "[component a]\nm0=1\nt1_s=0.2 s\nt2_s=0.1\n",
         "s.ini:6: t1_s takes a plain decimal number (in s), not \"0.2 s\"."},
        {"not a number", kRf + "[component a]\nm0=one\n",
         "s.ini:5: m0 takes a plain decimal number, not \"one\"."},
        {"infinity", kRf + "[component a]\nm0=1\nt1_s=inf\nt2_s=1\n",
         "s.ini:6: t1_s takes a finite number, not \"inf\"."},
        {"T1 of zero", kRf + "[component a]\nm0=1\nt1_s=0\nt2_s=1\n",
         "s.ini:6: t1_s must be at least 1e-09 s; it is 0."},
        {"negative T2", kRf + "[component a]\nm0=1\nt1_s=1\nt2_s=-0.1\n",
         "s.ini:7: t2_s must be at least 1e-09 s; it is -0.1."},
        {"negative diffusion", kRf + kComponent + "diffusion_m2_per_s = -1e-9\n",
         "s.ini:8: diffusion_m2_per_s must be at least 0 m2/s; it is -1e-09."},
        {"negative M0", kRf + "[component a]\nm0=-1\nt1_s=1\nt2_s=1\n",
         "s.ini:5: m0 must be at least 0; it is -1."},
        {"zero p90", "[rf]\np90_us=0\nat_rfa=1\n" + kComponent,
         "s.ini:2: p90_us must be above 0 us; it is 0."},
        {"zero gamma", "[sample]\nnucleus_gamma_hz_per_t=0\n" + kRf + kComponent,
         "s.ini:2: nucleus_gamma_hz_per_t must not be 0."},
        {"negative noise", "[sample]\nnoise=-0.1\n" + kRf + kComponent,
         "s.ini:2: noise must be at least 0; it is -0.1."},
        {"zero length", "[sample]\ny_length_m=0\n" + kRf + kComponent,
         "s.ini:2: y_length_m must be above 0 m; it is 0."},
        {"huge value", kRf + kComponent + "offset_hz = 1e300\n",
         "s.ini:8: offset_hz must be at most 1e+08 Hz; it is 1e+300."},
        {"beyond a double", kRf + kComponent + "offset_hz = 1e999\n",
         "s.ini:8: offset_hz is \"1e999\", beyond any number seqsim holds."},
        {"below every double", kRf + kComponent + "offset_hz = -0.0001e-320\n",
         "s.ini:8: offset_hz is \"-0.0001e-320\", nearer to 0 than any number seqsim holds (the smallest is "
         "about 5e-324); write 0 for 0."},
        {"below every double, long mantissa", kRf + kComponent + "offset_hz = 12345.6e-400\n",
         "s.ini:8: offset_hz is \"12345.6e-400\", nearer to 0 than any number seqsim holds (the smallest is "
         "about 5e-324); write 0 for 0."},
        {"beyond a double, small mantissa", kRf + kComponent + "offset_hz = 0.00001e320\n",
         "s.ini:8: offset_hz is \"0.00001e320\", beyond any number seqsim holds."},
        {"CR line ends", "[rf]\rp90_us=10\rat_rfa=500\r" + kComponent,
         "s.ini:1: a carriage return (CR) stands inside the line; line ends of CR alone are not supported: "
         "save the file with LF or CR LF line ends."},
        {"a CR that hides a key in a comment", kRf + "# probe\rp90_us = 8\n",
         "s.ini:4: a carriage return (CR) stands inside the line; line ends of CR alone are not supported: "
         "save the file with LF or CR LF line ends."},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF# two\n" + kRf + kComponent,
         "s.ini:1: the line starts with a byte-order mark; a file has at most one, at its very start."},
        {"a byte-order mark inside", kRf + "\xEF\xBB\xBF" + kComponent,
         "s.ini:4: the line starts with a byte-order mark; a file has at most one, at its very start."},
        {"missing required key", kRf + "[component a]\nm0=1\nt2_s=1\n",
         "s.ini:4: [component a] has no t1_s."},
        {"missing rf key", "[rf]\np90_us=1\n" + kComponent, "s.ini:1: [rf] has no at_rfa."},
        {"no rf section", kComponent,
         "s.ini:4: the file has no [rf] section, which gives p90_us and at_rfa."},
        {"no component", kRf,
         "s.ini:3: the file has no [component NAME] section; a sample needs at least one component."},
        {"a NUL byte", kRf + std::string("m0\0 = 1\n", 8),
         "s.ini:4: the line holds a NUL byte; a sample file is text."},
    };
    // Each case must throw SampleFileError with exactly the listed message. If a case is accepted,
    // ADD_FAILURE records it and the loop goes on to the next case. Any other exception type
    // escapes and fails the test.
    for (const Refusal &c : cases) {
        try {
            parse_sample_text(c.text, "s.ini", nullptr);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SampleFileError &e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
    }
}

TEST(SampleFile, AtMostAThousandComponents)
{
    std::string text = kRf;
    for (std::size_t i = 1; i <= kMaxComponents; ++i)
        text += "[component c" + std::to_string(i) + "]\nm0=1\nt1_s=1\nt2_s=0.5\n";
    // Exactly kMaxComponents components are still accepted. The limit is inclusive, and only one
    // more is refused.
    EXPECT_EQ(parse_sample_text(text, "s.ini", nullptr).components.size(), kMaxComponents);
    text += "[component one more]\nm0=1\nt1_s=1\nt2_s=0.5\n";
    try {
        parse_sample_text(text, "s.ini", nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const SampleFileError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "s.ini:4004: a sample may have at most 1000 components, and [component "
                  "one more] is one more.");
    }
}

TEST(SampleFile, ReadsFilesAndRefusesWhatIsNoFile)
{
    // The scratch folder gives the files below a fresh place to live.
    const ScratchFolder scratch;
    const std::string folder = scratch.path().string();
    const std::string path = std::string(folder) + "/water.ini";
    std::ofstream(path) << kRf << kComponent;
    // read_sample_file takes the name from the file's path, so "water.ini" yields "water" as
    // parse_sample_text does.
    EXPECT_EQ(read_sample_file(path, nullptr).name, "water");
    // The file reader skips one byte-order mark; the reader of the sample refuses a second.
    const std::string marked = std::string(folder) + "/marked.ini";
    // Each temporary ofstream opens the file truncated and closes at the end of its statement. The
    // write on the next line therefore replaces this content instead of appending to it.
    std::ofstream(marked) << "\xEF\xBB\xBF" << kRf << kComponent;
    EXPECT_EQ(read_sample_file(marked, nullptr).components.size(), 1u);
    std::ofstream(marked) << "\xEF\xBB\xBF\xEF\xBB\xBF" << kRf << kComponent;

    // Returns the refusal text, or "accepted" if reading did not throw. Other exception types
    // propagate and fail the test.
    auto message = [](const std::string &p) {
        try {
            read_sample_file(p, nullptr);
        } catch (const SampleFileError &e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    // A file that cannot be opened is refused with its path followed by the system's error text
    // for the failure.
    EXPECT_EQ(message(std::string(folder) + "/none.ini"),
              std::string(folder) + "/none.ini: cannot read the sample file: No such file or directory.");
    // A directory fails with the system's "Is a directory" text, quoted here.
    EXPECT_EQ(message(folder), std::string(folder) + ": cannot read the sample file: Is a directory.");
    // /dev/null can be opened but is not a regular file. It is refused by a check of its own, with
    // a fixed sentence instead of system text.
    EXPECT_EQ(message("/dev/null"), "/dev/null: cannot read the sample file: it is not a regular file.");
    EXPECT_EQ(message(marked),
              marked +
                  ":1: the line starts with a byte-order mark; a file has at most one, at its very start.");

    // The file holds kSampleFileMaxBytes of padding plus the valid sample, so it is larger than
    // the limit by the length of kRf and kComponent.
    const std::string big = std::string(folder) + "/big.ini";
    {
        // The scope closes the stream so the bytes are flushed to disk before the file is read.
        std::ofstream out(big);
        out << kRf << kComponent;
        // The padding has no newline, so it would be a single comment line. The refusal must
        // therefore come from the size check alone, not from parsing.
        out << std::string(kSampleFileMaxBytes, '#');
    }
    EXPECT_EQ(message(big),
              big + ": the file is larger than 1 MiB; a sample file is text of a few dozen lines.");
}

}  // namespace
}  // namespace seqsim
