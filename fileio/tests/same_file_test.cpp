// Two names for one file: by device and inode when the file exists, by the resolved path when it
// does not (yet), links of the last part followed as the replacement writer follows them.
#include "fileio/same_file.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(SameFile, EverySpellingOfOneFileAndNoOther)
{
    ScratchFolder folder;
    fs::create_directories(folder / "sub");
    folder.write("a.txt", "a");
    folder.write("b.txt", "b");
    fs::create_hard_link(folder / "a.txt", folder / "hard.txt");
    fs::create_symlink("a.txt", folder / "soft.txt");
    fs::create_symlink("sub/new.txt", folder / "dangling.txt");  // leads to a file not made yet
    const std::string dir = folder.path().string();
    ASSERT_EQ(0, chdir(dir.c_str()));

    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {dir + "/a.txt", "a.txt", true},
        {"a.txt", "./sub/../a.txt", true},
        {"a.txt", "hard.txt", true},
        {"a.txt", "soft.txt", true},
        {"a.txt", "b.txt", false},
        {"new.txt", "./new.txt", true},  // neither exists
        {"new.txt", "sub/new.txt", false},
        {"dangling.txt", "sub/new.txt", true},  // what writing the link would make
        {"dangling.txt", "sub/./new.txt", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(names_same_file(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(names_same_file(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
    ASSERT_EQ(0, chdir("/"));
}

}  // namespace
