/*
 * Tests for the initialisation-file lookup, both through GetPrivateProfileStringA on a file that
 * SetUp writes and through profile_lookup on texts in memory for the line rules. The file holds
 * two sections, a repeated key, a quoted value, an overlong value and a later section named like
 * the first one.
 */
#include "profile/profile.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = scratch_ / "system.cfg";
        std::ofstream(path_) << "; hardware of this spectrometer\n"
                                "[Hardware]\n"
                                "Type=2\n"
                                "  mixfreq =  3.5  \n"
                                "[sequence]\n"
                                "; the longest RF pulse\n"
                                "maxpulse=800\n"
                                "RF1=1\n"
                                "RF1=3\n"
                                "Quoted=\"a b\"\n"
                                "Long=" +
                                    std::string(300, 'x') +
                                    "\n"
                                    "[hardware]\n"
                                    "Extra=1\n";
    }
    std::string get(const char *section, const char *key, const char *def, uint32_t size = 128)
    {
        char out[512] = "?";
        uint32_t n = GetPrivateProfileStringA(section, key, def, out, size, path_.c_str());
        // The returned count must equal the length of what was written, whatever the value.
        EXPECT_EQ(std::string(out).size(), n);
        return out;
    }
    ScratchFolder scratch_;
    std::filesystem::path path_;
};

TEST_F(ProfileTest, SectionsAndKeysMatchWithoutRegardToCase)
{
    EXPECT_EQ("2", get("HARDWARE", "type", "4"));
    EXPECT_EQ("3.5", get("Hardware", "MixFreq", "0"));
    EXPECT_EQ("800", get("Sequence", "MAXPULSE", "1000"));
}

TEST_F(ProfileTest, FirstKeyAndFirstSectionWin)
{
    EXPECT_EQ("1", get("sequence", "rf1", "9"));
    // Extra lies in the later [hardware] section; the lookup stops at the [sequence] header that
    // follows the first Hardware section, so the default comes back.
    EXPECT_EQ("0", get("Hardware", "Extra", "0"));
}

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesDefault)
{
    EXPECT_EQ("5", get("sequence", "TXE", "5"));
    EXPECT_EQ("0", get("Gradients", "ShimX", "0"));
    EXPECT_EQ("", get("Gradients", "ShimX", nullptr));
    char out[16];
    EXPECT_EQ(4u,
              GetPrivateProfileStringA("Hardware", "Type", "1023", out, sizeof out, "/nonexistent/x.cfg"));
    EXPECT_STREQ("1023", out);
}

TEST_F(ProfileTest, ValuesAreUnquotedAndCutToTheBuffer)
{
    EXPECT_EQ("a b", get("sequence", "Quoted", ""));
    // The 300-byte value is cut to size - 1 = 127 characters, and with size 4 to three.
    EXPECT_EQ(std::string(127, 'x'), get("sequence", "Long", ""));
    EXPECT_EQ("xxx", get("sequence", "Long", "", 4));
}

// The line rules, on text in memory: what a lookup of [s] k finds in each.
TEST(ProfileLookup, LinesCountAsTheHostReadsThem)
{
    // Only the first 1,023 bytes of a line count: "k=" and 1,021 of these 1,100 v's, which is the
    // value a case without an expected text asks for.
    const std::string long_key_line = "k=" + std::string(1100, 'v');
    // The NUL cuts the line to "k=ab", so "cd" is never seen.
    const std::string nul_line = std::string("k=ab") + '\0' + "cd\n";
    struct Case {
        const char *what;
        std::string text;
        const char *found;
    };
    // Each text is looked up as key k of section s with the default "default", so a case whose
    // line does not count expects that word back.
    const Case cases[] = {
        {"CRLF line ends", "[s]\r\nk = 1 \r\n", "1"},
        {"blanks around the header's name", "  [ S ]  \nK=2", "2"},
        {"a header without ']' ends the section", "[s]\n[t\nk=3\n", "default"},
        {"a header without ']' is no section of its own", "[x]\n[s\nk=3\n", "default"},
        {"a key before any section", "k=4\n[s]\n", "default"},
        {"a later section of the same name is not read", "[s]\nj=1\n[t]\n[s]\nk=5\n", "default"},
        {"a commented key", "[s]\n ;k=6\nk=7", "7"},
        {"a line without '='", "[s]\nk\nk=8", "8"},
        {"an empty value", "[s]\nk=\t\n", ""},
        {"the first '=' divides", "[s]\nk==9=\n", "=9="},
        {"a line is read up to 1,023 bytes", "[s]\n" + long_key_line, nullptr},
        {"a NUL byte ends the line", "[s]\n" + nul_line, "ab"},
        {"a line starting with a NUL byte is empty", "[s]\n" + std::string(1, '\0') + "k=1\nk=2", "2"},
    };
    for (const Case &c : cases) {
        // 2048 bytes leave room for the 1,021-byte value, which the 128-byte helper of the file
        // tests would cut.
        char out[2048] = "?";
        const uint32_t n =
            profile_lookup(c.text.data(), static_cast<long>(c.text.size()), "s", "k", "default", out, sizeof out);
        const std::string expected = c.found != nullptr ? c.found : std::string(1021, 'v');
        EXPECT_EQ(expected, out) << c.what;
        EXPECT_EQ(expected.size(), n) << c.what;
    }
}

}  // namespace
