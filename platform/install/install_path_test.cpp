/*
 * Tests for the installation-folder lookup, each run against a scratch tree under the system
 * temporary folder that SetUp builds and TESSORA_ROOT points at. The tree holds only Filters/1MHz,
 * so case matching, missing names and refusals are all checked against that one folder and file.
 */
#include "install/install_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

class InstallPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps this tree apart from the tree of another test process running at
        // the same time.
        root_ = fs::temp_directory_path() / ("tessora_install_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "Filters");
        std::ofstream(root_ / "Filters" / "1MHz") << "SW 1000000\n";
        ::setenv("TESSORA_ROOT", root_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("TESSORA_ROOT");
        fs::remove_all(root_);
    }
    std::string path(const char *folder, const char *name)
    {
        char out[512];
        // A refused path becomes a marker that no real path can equal, so each expectation can
        // state the refusal directly.
        return tessora_path(folder, name, out, sizeof out) == 0 ? std::string(out) : "<refused>";
    }
    fs::path root_;
};

TEST_F(InstallPathTest, RootComesFromEnvironmentOrDefault)
{
    EXPECT_EQ(root_.string(), tessora_root());
    ::unsetenv("TESSORA_ROOT");
    EXPECT_STREQ("/opt/tessora", tessora_root());
    ::setenv("TESSORA_ROOT", "", 1);
    // An empty TESSORA_ROOT counts as unset, so the default comes back.
    EXPECT_STREQ("/opt/tessora", tessora_root());
}

TEST_F(InstallPathTest, FolderAndNameMatchWithoutRegardToCase)
{
    // Neither "filters" nor "1MHZ" exists as spelled, so both are found by looking through their
    // folders for a spelling that differs only in case.
    EXPECT_EQ((root_ / "Filters" / "1MHz").string(), path("filters", "1MHZ"));
    EXPECT_EQ((root_ / "Filters" / "1MHz").string(), path("FILTERS", "1mhz"));
}

TEST_F(InstallPathTest, MissingNamesKeepTheirSpelling)
{
    EXPECT_EQ((root_ / "Filters" / "New.mat").string(), path("filters", "New.mat"));
    EXPECT_EQ((root_ / "!!data" / "x.mat").string(), path("!!data", "x.mat"));
}

TEST_F(InstallPathTest, ExactSpellingWinsOverOtherCases)
{
    // A second spelling of the same name: on a file system that tells case apart, each request
    // finds its own exact file rather than the smaller of the spellings.
    std::ofstream(root_ / "Filters" / "1mhz") << "SW 5\n";
    EXPECT_EQ((root_ / "Filters" / "1mhz").string(), path("filters", "1mhz"));
    EXPECT_EQ((root_ / "Filters" / "1MHz").string(), path("filters", "1MHz"));
}

TEST_F(InstallPathTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    for (const char *name : {"", ".", "..", "../system.cfg", "a/b", "a\\b", "/etc/passwd"}) {
        EXPECT_EQ("<refused>", path("filters", name)) << name;
    }
    EXPECT_EQ("<refused>", path("..", "x"));
    char small[8];
    // Eight bytes cannot hold even the root, and the refusal still leaves out as an empty text.
    EXPECT_EQ(-1, tessora_path("filters", "1MHz", small, sizeof small));
    EXPECT_STREQ("", small);
}

TEST_F(InstallPathTest, RootCheckNamesTheFolderAndWhereItCameFrom)
{
    char message[512];
    EXPECT_EQ(tessora_root_check(message, sizeof message), 0);
    EXPECT_STREQ(message, "");

    const std::string missing = (root_ / "missing").string();
    ::setenv("TESSORA_ROOT", missing.c_str(), 1);
    EXPECT_EQ(tessora_root_check(message, sizeof message), -1);
    EXPECT_EQ(std::string(message), missing + " does not exist (from TESSORA_ROOT)");

    const std::string file = (root_ / "Filters" / "1MHz").string();
    ::setenv("TESSORA_ROOT", file.c_str(), 1);
    EXPECT_EQ(tessora_root_check(message, sizeof message), -1);
    EXPECT_EQ(std::string(message), file + " is not a folder (from TESSORA_ROOT)");

    // A link to a folder is that folder.
    fs::create_directory_symlink(root_ / "Filters", root_ / "linked");
    ::setenv("TESSORA_ROOT", (root_ / "linked").c_str(), 1);
    EXPECT_EQ(tessora_root_check(message, sizeof message), 0);

    ::unsetenv("TESSORA_ROOT");
    // The default folder may or may not exist on the machine running the test, so the expected
    // result is taken from the file system.
    const int expected = fs::is_directory("/opt/tessora") ? 0 : -1;
    EXPECT_EQ(tessora_root_check(message, sizeof message), expected);
    if (expected != 0) {
        EXPECT_STREQ(message, "/opt/tessora does not exist (TESSORA_ROOT is not set)");
    }
}
