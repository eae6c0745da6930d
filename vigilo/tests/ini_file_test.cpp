// The INI file: reading rules, and changes that leave every other byte of the file alone.
#include "ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using vigilo::IniFile;

TEST(IniFileTest, ReadsTrimmedNamesAndValuesWithoutRegardToCase)
{
    const IniFile ini = IniFile::FromText("\xEF\xBB\xBF"
                                          "Orphan=1\n"
                                          "[Layout]\n"
                                          "  Left =  12 \n"
                                          "; Top=99\n"
                                          "# Top=98\n"
                                          "Title= ADC  Log \t\n"
                                          "Left=13\n"
                                          "[ layout ]\n"
                                          "Top=7\n"
                                          "[PORTC]\n"
                                          "3=RF AMP|UP|DOWN\n"
                                          "Empty=\n"
                                          "no equals sign\n");
    EXPECT_EQ(ini.Value("layout", "LEFT"), "12");  // the first key counts
    EXPECT_EQ(ini.Value("Layout", "Title"), "ADC  Log");
    EXPECT_EQ(ini.Value("Layout", "Top"), std::nullopt);  // comments, and only the first section
    EXPECT_EQ(ini.Value("PORTC", "3"), "RF AMP|UP|DOWN");
    EXPECT_EQ(ini.Value("PORTC", "Empty"), "");
    EXPECT_EQ(ini.Value("PORTC", "no equals sign"), std::nullopt);
    EXPECT_EQ(ini.Value("", "Orphan"), std::nullopt);
    EXPECT_EQ(ini.Value("Options", "Time"), std::nullopt);
}

TEST(IniFileTest, ChangesTouchOnlyTheirOwnLine)
{
    const std::string text = "; comment\r\n"
                             "[Layout]\r\n"
                             "left = 1\r\n"
                             "Other=a, b ,c\r\n"
                             "\r\n"
                             "; trailing note\r\n"
                             "[ADC]\r\n"
                             "0=Probe";
    IniFile ini = IniFile::FromText(text);
    EXPECT_EQ(ini.Text(), text);
    ini.SetValue("Layout", "Left", "640");
    ini.SetValue("LAYOUT", "Top", "5");
    ini.SetValue("ADC", "1", "Coil");
    ini.SetValue("Options", "Time", "30");
    EXPECT_EQ(ini.Text(), "; comment\r\n"
                          "[Layout]\r\n"
                          "left = 640\r\n"
                          "Other=a, b ,c\r\n"
                          "Top=5\r\n"
                          "\r\n"
                          "; trailing note\r\n"
                          "[ADC]\r\n"
                          "0=Probe\r\n"
                          "1=Coil\r\n"
                          "\r\n"
                          "[Options]\r\n"
                          "Time=30\r\n");
}

TEST(IniFileTest, EmptySectionGetsItsKeyBelowTheHeader)
{
    IniFile ini = IniFile::FromText("[Options]\n[Layout]\nLeft=1\n");
    ini.SetValue("Options", "Time", "5");
    EXPECT_EQ(ini.Text(), "[Options]\nTime=5\n[Layout]\nLeft=1\n");
}

TEST(IniFileTest, AddedLinesKeepTheirPlaceWhenTheFileIsReadAgain)
{
    // Mixed line ends: a new line must not end so that it joins the next line, or the blank line
    // before a new section, into one "\r\n" line when the file is read again.
    struct Case {
        const char *text, *section, *expected;
    };
    for (const Case &c : {Case{"[Layout]\rTop=1\n\n", "Layout", "[Layout]\rTop=1\nLeft=5\n\n"},
                          Case{"a=1\n[Options]\r", "Layout", "a=1\n[Options]\r\r[Layout]\rLeft=5\r"}}) {
        IniFile ini = IniFile::FromText(c.text);
        ini.SetValue(c.section, "Left", "5");
        EXPECT_EQ(ini.Text(), c.expected) << c.text;
    }
}

class IniFileOnDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("vigilo_ini_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    static std::string ReadAll(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path dir_;
};

TEST_F(IniFileOnDiskTest, SavesAndLoadsByteForByte)
{
    const fs::path path = dir_ / "Vigilo.ini";
    EXPECT_FALSE(IniFile::Load(path.string()).ReadFailed());  // missing: empty, not failed
    std::ofstream(path, std::ios::binary) << "[A]\r\nk=v\r\n;note";
    IniFile ini = IniFile::Load(path.string());
    ini.SetValue("A", "k", "w");
    std::string error;
    ASSERT_TRUE(ini.Save(path.string(), &error)) << error;
    EXPECT_EQ(ReadAll(path), "[A]\r\nk=w\r\n;note");
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()))
        << "no temporary file left";
}

TEST_F(IniFileOnDiskTest, AFileThatCannotBeReadIsNeverOverwritten)
{
    const fs::path path = dir_ / "Vigilo.ini";
    fs::create_directory(path);  // exists, but is no readable file
    IniFile ini = IniFile::Load(path.string());
    EXPECT_TRUE(ini.ReadFailed());
    ini.SetValue("Layout", "Left", "1");
    std::string error;
    EXPECT_FALSE(ini.Save(path.string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(IniFileOnDiskTest, SavingIntoAMissingFolderFails)
{
    IniFile ini;
    ini.SetValue("Layout", "Left", "1");
    std::string error;
    EXPECT_FALSE(ini.Save((dir_ / "no such folder" / "Vigilo.ini").string(), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
