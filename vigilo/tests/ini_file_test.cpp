// The INI file: reading rules, and changes that leave every other byte of the file alone.
#include "vigilo/ini_file.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vigilo::IniFile;

// One text covers the reading rules. The byte-order mark is skipped. Names and values are trimmed
// of spaces and tabs, but "ADC  Log" keeps its inner spaces. Lines starting with ';' or '#' are
// not keys. The later "[ layout ]" is a second match of the same section and is never searched, so
// Top stays unseen.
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
    // A key above every section header belongs to no section, not even one with an empty name.
    EXPECT_EQ(ini.Value("", "Orphan"), std::nullopt);
    EXPECT_EQ(ini.Value("Options", "Time"), std::nullopt);
}

TEST(IniFileTest, AByteOrderMarkIsSkippedOnReadingAndKeptOnSaving)
{
    IniFile ini = IniFile::FromText("\xEF\xBB\xBF[Layout]\r\nLeft=12\r\n");
    EXPECT_EQ(ini.Value("Layout", "Left"), "12");
    ini.SetValue("Layout", "Left", "40");
    ini.SetValue("Options", "Time", "5");
    // The new section gets a blank line before it, and every added line takes "\r\n" as the file's
    // line ending.
    EXPECT_EQ(ini.Text(), "\xEF\xBB\xBF[Layout]\r\nLeft=40\r\n\r\n[Options]\r\nTime=5\r\n");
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
    // An unchanged document gives back its text exactly, including a last line without a line
    // ending.
    EXPECT_EQ(ini.Text(), text);
    // Only the value part after '=' is replaced, so "left = " keeps the file's spelling and
    // spacing.
    ini.SetValue("Layout", "Left", "640");
    // Top goes right after Other, the last key of Layout, so the blank line and the note that
    // follow stay ahead of [ADC].
    ini.SetValue("LAYOUT", "Top", "5");
    // "0=Probe" had no line ending and gains "\r\n" here; otherwise "1=Coil" would run into it.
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
    // In the first case, "Left=5" ends in "\n"; a "\r" would join it with the following blank "\n"
    // line into one "\r\n" line. In the second case, the blank line and the new section end in
    // "\r" after "[Options]\r", because a "\n" would pair with that "\r".
    for (const Case &c : {Case{"[Layout]\rTop=1\n\n", "Layout", "[Layout]\rTop=1\nLeft=5\n\n"},
                          Case{"a=1\n[Options]\r", "Layout", "a=1\n[Options]\r\r[Layout]\rLeft=5\r"}}) {
        IniFile ini = IniFile::FromText(c.text);
        ini.SetValue(c.section, "Left", "5");
        EXPECT_EQ(ini.Text(), c.expected) << c.text;
    }
}

class IniFileOnDiskTest : public ::testing::Test {
protected:
    // Opened in binary mode so that line endings are compared byte for byte.
    static std::string ReadAll(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Members are initialized in declaration order, and dir_ reads scratch_, so scratch_ must stay
    // declared first.
    ScratchFolder scratch_;
    const fs::path dir_ = scratch_.path();
};

TEST_F(IniFileOnDiskTest, SavesByteForByteAndEndsTheLastLine)
{
    const fs::path path = dir_ / "Vigilo.ini";
    EXPECT_FALSE(IniFile::Load(path.string()).ReadFailed());  // missing: empty, not failed
    std::ofstream(path, std::ios::binary) << "[A]\r\nk=v\r\n;note";
    IniFile ini = IniFile::Load(path.string());
    ini.SetValue("A", "k", "w");
    std::string error;
    ASSERT_TRUE(ini.Save(path.string(), &error)) << error;
    // The file's line ending is taken from its earlier lines, so ";note" now ends in "\r\n" too.
    EXPECT_EQ(ReadAll(path), "[A]\r\nk=w\r\n;note\r\n");  // the last line gains the file's line end
    // A single entry in the folder shows that the new file beside the old one was renamed away.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()))
        << "no temporary file left";
}

TEST_F(IniFileOnDiskTest, SavingThroughASymbolicLinkReplacesItsTarget)
{
    fs::create_directories(dir_ / "program");
    fs::create_directories(dir_ / "kept");
    const fs::path link = dir_ / "program" / "Vigilo.ini", target = dir_ / "kept" / "settings.ini";
    std::ofstream(target, std::ios::binary) << "; mine\n[Layout]\nLeft=1\n";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A relative link target is resolved against the link's own folder ("program"), not against
    // the working directory.
    fs::create_symlink("../kept/settings.ini", link);  // relative to the link's own folder

    IniFile ini = IniFile::Load(link.string());
    ASSERT_EQ(ini.Value("Layout", "Left"), "1");
    ini.SetValue("Layout", "Left", "2");
    std::string error;
    ASSERT_TRUE(ini.Save(link.string(), &error)) << error;
    // The link stays in place, and the target gets the new text with its 0640 permissions kept.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../kept/settings.ini");
    EXPECT_EQ(ReadAll(target), "; mine\n[Layout]\nLeft=2\n");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    for (const char *folder : {"program", "kept"})
        EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_ / folder), fs::directory_iterator()))
            << "no temporary file left in " << folder;

    // A link to a link that does not lead anywhere yet: the file is made where the chain ends.
    fs::create_symlink("settings.ini", dir_ / "kept" / "next.ini");
    fs::remove(target);
    fs::remove(link);
    // The chain runs from link to next.ini to settings.ini, which no longer exists; the save
    // creates settings.ini and leaves both links as links.
    fs::create_symlink(dir_ / "kept" / "next.ini", link);
    ASSERT_TRUE(IniFile::FromText("k=v").Save(link.string(), &error)) << error;
    EXPECT_EQ(ReadAll(target), "k=v\n");
    EXPECT_TRUE(fs::is_symlink(link) && fs::is_symlink(dir_ / "kept" / "next.ini"));
}

TEST_F(IniFileOnDiskTest, AReadOnlyFileIsLeftAlone)
{
    const fs::path path = dir_ / "Vigilo.ini";
    std::ofstream(path, std::ios::binary) << "[Layout]\nLeft=1\n";
    // The file is read-only for everyone. Save refuses it with its own message rather than relying
    // on the system's check, which root would pass.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);  // 0444
    IniFile ini = IniFile::Load(path.string());
    ASSERT_FALSE(ini.ReadFailed());
    ini.SetValue("Layout", "Left", "2");
    std::string error;
    EXPECT_FALSE(ini.Save(path.string(), &error));  // also when the test runs as root
    EXPECT_EQ(error, "the file is read-only, so it is left as it is");
    EXPECT_EQ(ReadAll(path), "[Layout]\nLeft=1\n");
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
}

TEST_F(IniFileOnDiskTest, WhatIsNoRegularFileIsNeitherReadNorOverwritten)
{
    // A pipe would hold up a reader that opens it until some writer comes; a folder cannot be read.
    const fs::path folder = dir_ / "folder.ini", pipe = dir_ / "pipe.ini", link = dir_ / "link.ini";
    fs::create_directory(folder);
    // mkfifo returns 0 when the named pipe is made.
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0644));
    fs::create_symlink(pipe, link);
    for (const fs::path &path : {folder, pipe, link}) {
        IniFile ini = IniFile::Load(path.string());
        // A folder, a pipe and a link to the pipe all count as unreadable, so each document is
        // empty and marked as failed.
        EXPECT_TRUE(ini.ReadFailed()) << path;
        EXPECT_EQ(ini.Text(), "");
        ini.SetValue("Layout", "Left", "1");
        std::string error;
        EXPECT_FALSE(ini.Save(path.string(), &error)) << path;
        EXPECT_EQ(error, "the file could not be read, so it is left as it is");
        // Nor is a document from elsewhere saved over it.
        EXPECT_FALSE(IniFile::FromText("k=v\n").Save(path.string(), &error)) << path;
    }
    // All three entries are still there as they were, and nothing else is in the folder.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(3, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
}

TEST_F(IniFileOnDiskTest, AFileBeyondTheSizeLimitIsNeitherReadNorOverwritten)
{
    // Blank lines up to the limit, then a key: read as any file is.
    const fs::path path = dir_ / "Vigilo.ini";
    const std::string key = "[A]\nk=v\n";
    // The file is exactly MaxFileBytes long and ends with a key, so the size at the limit is still
    // read in full.
    const std::string atLimit = std::string(IniFile::MaxFileBytes - key.size(), '\n') + key;
    std::ofstream(path, std::ios::binary) << atLimit;
    IniFile ini = IniFile::Load(path.string());
    EXPECT_FALSE(ini.ReadFailed());
    EXPECT_EQ(ini.Value("A", "k"), "v");

    // One byte over the limit: nothing is read, the save is refused with the size message, and the
    // file keeps every byte.
    std::ofstream(path, std::ios::binary | std::ios::app) << "\n";  // one byte more
    ini = IniFile::Load(path.string());
    EXPECT_TRUE(ini.ReadFailed());
    EXPECT_EQ(ini.Value("A", "k"), std::nullopt);
    ini.SetValue("A", "k", "w");
    std::string error;
    EXPECT_FALSE(ini.Save(path.string(), &error));
    EXPECT_EQ(error, "the file is larger than 1 MiB, so it is left as it is");
    EXPECT_EQ(ReadAll(path), atLimit + "\n");
}

TEST_F(IniFileOnDiskTest, SavingIntoAMissingFolderFails)
{
    // A default-constructed document has nothing to protect; the save fails only because the
    // folder does not exist, and it still reports a reason.
    IniFile ini;
    ini.SetValue("Layout", "Left", "1");
    std::string error;
    EXPECT_FALSE(ini.Save((dir_ / "no such folder" / "Vigilo.ini").string(), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
