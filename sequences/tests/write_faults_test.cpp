// The files a sequence program writes - the compiled .bin in run mode, the listing and the units
// file in listing mode - against the faults of a real disk: a folder without write permission, a
// full disk, a file-size limit, a name that is a folder or a FIFO. Each case must end in the
// program's error (27 for the .bin, 31 for the listing) naming the file and the reason, leave the
// earlier file byte for byte as it was and leave no temporary file behind. A character device is
// written into. fid stands for all ten programs: they share the writing code.
#include "sequence_run.h"
#include "write_faults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using write_faults::folder_entries;
using write_faults::read_file;

namespace {

enum class Fault {
    ReadOnlyFolder,    // the experiment folder has mode 0555
    FullDisk,          // the experiment folder is a tmpfs with no page free
    FullDiskAfterOne,  // ... with one page free: the first of two files fits, the second does not
    SizeLimit,         // RLIMIT_FSIZE below the file's size
    ListingIsAFolder,  // the output name (listing, or .bin in run mode) is a folder
    UnitsIsAFolder,    // the units file's name is a folder
    ListingIsAFifo,    // the output name (listing, or .bin in run mode) is a FIFO
};

struct Case {
    const char *name;
    Fault fault;
    const char *file;    // the file the error names
    const char *reason;  // and why it could not be written
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}
std::string case_name(const ::testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

const char kParFile[] = "NS 8\nDS 2\nP90 6.5\nRG 50\nSF 20\nDEAD 12\nRD 500\nRFA 640\nSI 1024\n"
                        "Filter 100kHz\nTrigger no\n";
const char kEarlierListing[] = "an earlier listing\n";
const char kEarlierUnits[] = "earlier units\n";

// A fresh installation and experiment folder per case, with the fault's preparations.
class WriteFaults : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        install.write_root_file("system/rg.tab", "0\n100\n200\n300\n400\n500\n600\n700\n800\n900\n1000\n");
        install.write_root_file("filters/100kHz",
                                "CIC 50\nFilterControl 3\nDropPoints 8\nSW 100000\nOverhead 12.5\n");
        install.write_root_file("filters/1MHz", "SW 1000000\nOverhead 6\n");
        const Fault fault = GetParam().fault;
        if (fault == Fault::ReadOnlyFolder) {
            std::string reason;
            if (!write_faults::permission_denial_works(&reason))
                GTEST_SKIP() << "no folder without write permission: " << reason;
        }
        if (fault == Fault::FullDisk || fault == Fault::FullDiskAfterOne) {
            disk.emplace(install.work(), 64 * 1024);  // 16 pages
            if (!disk->mounted()) GTEST_SKIP() << "no full disk: " << disk->error();
        }
    }

    // Puts the fault in place once the earlier files are written; returns the run's options.
    RunOptions apply_fault(const std::string &output_name, const std::string &units_name)
    {
        RunOptions options;
        switch (GetParam().fault) {
        case Fault::ReadOnlyFolder:
            read_only.emplace(install.work());
            options.without_permission_override = true;
            break;
        case Fault::FullDisk: EXPECT_GT(disk->fill(), 0u); break;
        case Fault::FullDiskAfterOne: EXPECT_GT(disk->fill("filler", 4096), 0u); break;
        case Fault::SizeLimit:
            options.file_size_limit_bytes = 100;  // the listing is 308 bytes, the .bin 16384
            break;
        case Fault::ListingIsAFolder:
            fs::remove(install.work() / output_name);
            fs::create_directories(install.work() / output_name / "kept");
            break;
        case Fault::UnitsIsAFolder:
            fs::remove(install.work() / units_name);
            fs::create_directories(install.work() / units_name / "kept");
            break;
        case Fault::ListingIsAFifo:
            fs::remove(install.work() / output_name);
            EXPECT_EQ(0, mkfifo((install.work() / output_name).c_str(), 0644));
            break;
        }
        return options;
    }

    // The earlier file at name: unchanged bytes, or the folder or FIFO that stood there.
    void expect_intact(const std::string &name, const std::string &earlier) const
    {
        const fs::path path = install.work() / name;
        if (fs::is_directory(path)) {
            EXPECT_EQ(std::vector<std::string>{"kept"}, folder_entries(path)) << name;
        } else if (fs::is_fifo(path)) {
            EXPECT_EQ(GetParam().fault, Fault::ListingIsAFifo) << name << " became a FIFO";
        } else {
            EXPECT_EQ(earlier, read_file(path)) << name << " changed";
        }
    }

    TempInstall install;
    std::optional<write_faults::TinyDisk> disk;  // destroyed before the folders are removed
    std::optional<write_faults::ReadOnlyFolder> read_only;
};

class ProgramFileFaults : public WriteFaults {};
class ListingFaults : public WriteFaults {};

}  // namespace

TEST_P(ProgramFileFaults, RefusedWithError27AndTheEarlierProgramKept)
{
    install.write_work_file("fid.par", kParFile);
    ASSERT_EQ(0, install.run("fid", {"fid.par"}).exit_code);
    const std::string earlier = read_file(install.work() / "fid.bin");
    ASSERT_EQ(16384u, earlier.size());
    install.write_work_file("fid.par", std::string(kParFile) + "NS 16\n");  // a different program

    const RunOptions options = apply_fault("fid.bin", "");
    const std::vector<std::string> before = folder_entries(install.work());
    const RunResult result = install.run("fid", {"fid.par"}, options);
    ASSERT_NE(125, result.exit_code) << "the run could not give up root's permission override";
    EXPECT_EQ(27, result.exit_code);
    EXPECT_EQ(std::string("Sequence Error 27\nCannot write program file: fid.bin (") + GetParam().reason +
                  ")\n",
              result.out);
    expect_intact("fid.bin", earlier);
    EXPECT_EQ(before, folder_entries(install.work())) << "no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Fid, ProgramFileFaults,
    ::testing::Values(Case{"FolderWithoutWritePermission", Fault::ReadOnlyFolder, "fid.bin",
                           "Permission denied"},
                      Case{"FullDisk", Fault::FullDisk, "fid.bin", "No space left on device"},
                      Case{"FullDiskPartWay", Fault::FullDiskAfterOne, "fid.bin", "No space left on device"},
                      Case{"FileSizeLimit", Fault::SizeLimit, "fid.bin", "File too large"},
                      Case{"NameIsAFolder", Fault::ListingIsAFolder, "fid.bin", "Is a directory"},
                      Case{"NameIsAFifo", Fault::ListingIsAFifo, "fid.bin",
                           "it is a FIFO (a named pipe), not a regular file"}),
    case_name);

TEST_P(ListingFaults, RefusedWithError31AndTheEarlierListingKept)
{
    install.write_work_file("x.par", kEarlierListing);
    install.write_work_file("x.par.units", kEarlierUnits);

    const RunOptions options = apply_fault("x.par", "x.par.units");
    const std::vector<std::string> before = folder_entries(install.work());
    const RunResult result = install.run("fid", {"x.par", "get"}, options);
    ASSERT_NE(125, result.exit_code) << "the run could not give up root's permission override";
    EXPECT_EQ(31, result.exit_code);
    EXPECT_EQ(std::string("Sequence Error 31\nCannot write listing file: ") + GetParam().file + " (" +
                  GetParam().reason + ")\n",
              result.out)
        << "no EXIT";
    expect_intact("x.par", kEarlierListing);
    expect_intact("x.par.units", kEarlierUnits);
    EXPECT_EQ(before, folder_entries(install.work())) << "no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Fid, ListingFaults,
    ::testing::Values(
        Case{"FolderWithoutWritePermission", Fault::ReadOnlyFolder, "x.par", "Permission denied"},
        Case{"FullDisk", Fault::FullDisk, "x.par", "No space left on device"},
        Case{"FullDiskAfterTheListing", Fault::FullDiskAfterOne, "x.par.units", "No space left on device"},
        Case{"FileSizeLimit", Fault::SizeLimit, "x.par", "File too large"},
        Case{"ListingNameIsAFolder", Fault::ListingIsAFolder, "x.par", "Is a directory"},
        Case{"UnitsNameIsAFolder", Fault::UnitsIsAFolder, "x.par.units", "Is a directory"},
        Case{"ListingNameIsAFifo", Fault::ListingIsAFifo, "x.par",
             "it is a FIFO (a named pipe), not a regular file"}),
    case_name);

// A program file that is a character device is written into, never replaced: /dev/null takes it
// (through a link, which stays), /dev/full refuses it with error 27.
TEST(ProgramFileIntoADevice, NullTakesItAndFullRefusesIt)
{
    TempInstall install;
    install.write_root_file("system/rg.tab", "0\n100\n200\n300\n400\n500\n600\n700\n800\n900\n1000\n");
    install.write_root_file("filters/100kHz",
                            "CIC 50\nFilterControl 3\nDropPoints 8\nSW 100000\nOverhead 12.5\n");
    install.write_work_file("fid.par", kParFile);
    fs::create_symlink("/dev/null", install.work() / "fid.bin");
    RunResult result = install.run("fid", {"fid.par"});
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    EXPECT_TRUE(fs::is_symlink(install.work() / "fid.bin"));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null"))) << "/dev/null was replaced";

    fs::remove(install.work() / "fid.bin");
    fs::create_symlink("/dev/full", install.work() / "fid.bin");
    result = install.run("fid", {"fid.par"});
    EXPECT_EQ(27, result.exit_code);
    EXPECT_EQ("Sequence Error 27\nCannot write program file: fid.bin (No space left on device)\n",
              result.out);
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/full")));
    EXPECT_EQ((std::vector<std::string>{"fid.bin", "fid.par"}), folder_entries(install.work()));
}

// Without a fault the listing replaces earlier files whole, and the only output is EXIT.
TEST(ListingReplacement, EarlierFilesAreReplacedWhole)
{
    TempInstall install;
    install.write_work_file("x.par", std::string(1000, 'o'));
    install.write_work_file("x.par.units", std::string(1000, 'u'));
    const RunResult result = install.run("fid", {"x.par", "get"});
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("EXIT\n", result.out);
    EXPECT_EQ(11u * 28u, read_file(install.work() / "x.par").size());
    EXPECT_EQ(7u * 34u, read_file(install.work() / "x.par.units").size());
    EXPECT_EQ((std::vector<std::string>{"x.par", "x.par.units"}), folder_entries(install.work()));
}

// A listing path that names no file (empty) cannot be written either.
TEST(ListingReplacement, EmptyPathIsError31)
{
    TempInstall install;
    const RunResult result = install.run("fid", {"", "get"});
    EXPECT_EQ(31, result.exit_code);
    EXPECT_EQ("Sequence Error 31\nCannot write listing file\n", result.out);
    EXPECT_TRUE(folder_entries(install.work()).empty());
}
