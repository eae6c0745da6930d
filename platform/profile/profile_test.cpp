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
    EXPECT_EQ(std::string(127, 'x'), get("sequence", "Long", ""));
    EXPECT_EQ("xxx", get("sequence", "Long", "", 4));
}

}  // namespace
