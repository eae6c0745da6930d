// The library's input files - the configuration, the gain table, filter files and shape files -
// as the instrument PC may hand them over: saved with a byte-order mark, replaced by something
// that is not a regular file (a FIFO with no writer, a link to /dev/zero, a folder), or grown to a
// huge sparse file. A mark is skipped; anything but a regular file counts as a file that cannot be
// opened, with each file's own fallback; and reading stops at a bound, so no run hangs.
#include "seqlib_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

namespace {

const char kMark[] = "\xEF\xBB\xBF";

enum class Stand { Fifo, DevZero, Folder, SparseFile };

const char *name_of(Stand stand)
{
    switch (stand) {
    case Stand::Fifo: return "a FIFO";
    case Stand::DevZero: return "a link to /dev/zero";
    case Stand::Folder: return "a folder";
    case Stand::SparseFile: return "a 2 GB sparse file";
    }
    return "";
}

// Puts something that is no readable text file at path.
void put(Stand stand, const fs::path &path)
{
    fs::remove_all(path);
    switch (stand) {
    case Stand::Fifo: ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); break;
    case Stand::DevZero: fs::create_symlink("/dev/zero", path); break;
    case Stand::Folder: fs::create_directory(path); break;
    case Stand::SparseFile:
        std::ofstream(path).close();
        fs::resize_file(path, uintmax_t{2} << 30);
        break;
    }
}

const Stand kStands[] = {Stand::Fifo, Stand::DevZero, Stand::Folder, Stand::SparseFile};

}  // namespace

TEST_F(SeqlibTest, ByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    config(std::string(kMark) + "[Hardware]\nType=2\n");
    install.write_root_file("system/rg.tab", std::string(kMark) + "500\n600\n");
    install.write_root_file("filters/marked", std::string(kMark) + "SW 100000\n");
    install.write_root_file("shapes/marked.txt", std::string(kMark) + "1\n-2\n0.5\n");
    start();
    EXPECT_EQ(2, seq_config.hardware_type) << "the section header on the first line counts";
    EXPECT_EQ(500, rg_lookup(0));
    read_filter("marked");
    EXPECT_DOUBLE_EQ(100000.0, seq_acq.sw_hz);
    Shape shape;
    load_shape(&shape, "marked");
    ASSERT_EQ(3, shape.count);
    EXPECT_EQ(16383, shape.samples[0]);
}

TEST_F(SeqlibTest, ConfigurationThatIsNoRegularFileGivesTheDefaults)
{
    for (Stand stand : kStands) {
        put(stand, install.root() / "system" / "system.cfg");
        start();
        EXPECT_EQ(HARDWARE_STANDARD, seq_config.hardware_type) << name_of(stand);
        EXPECT_EQ(1000, seq_config.max_pulse_us) << name_of(stand);
        EXPECT_DOUBLE_EQ(5.0, seq_config.tx_enable_time) << name_of(stand);
        seq_reset_process();
    }
}

TEST_F(SeqlibTest, GainTableThatIsNoRegularFileIsNoTable)
{
    for (Stand stand : {Stand::Fifo, Stand::DevZero, Stand::Folder}) {
        put(stand, install.root() / "system" / "rg.tab");
        start();
        testing::internal::CaptureStdout();
        EXPECT_EQ(55, rg_lookup(55.5)) << name_of(stand);
        EXPECT_EQ("No RG file\n", testing::internal::GetCapturedStdout()) << name_of(stand);
        seq_reset_process();
    }
    // A sparse file reads as eleven lines of zero bytes: codes of 0.
    put(Stand::SparseFile, install.root() / "system" / "rg.tab");
    start();
    EXPECT_EQ(0, rg_lookup(55));
}

TEST_F(SeqlibTest, FilterThatIsNoRegularFileFallsBackTo1MHz)
{
    install.write_root_file("filters/1MHz", "SW 1000000\nOverhead 6\n");
    for (Stand stand : kStands) {
        put(stand, install.root() / "filters" / "odd");
        start();
        read_filter("odd");
        if (stand == Stand::SparseFile) {
            // A regular file: read up to its bound, its zero bytes hold no key.
            EXPECT_DOUBLE_EQ(1000000.0, seq_acq.sw_hz);
            EXPECT_DOUBLE_EQ(1.0, seq_acq.overhead_us) << "the defaults, not the fallback file";
        } else {
            EXPECT_DOUBLE_EQ(6.0, seq_acq.overhead_us) << name_of(stand) << ": the fallback file";
        }
        seq_reset_process();
    }
}

TEST_F(SeqlibTest, ShapeThatIsNoRegularFileIsNotFound)
{
    // A sparse file is read up to its bound: zero bytes read as blank lines, so it holds no number.
    for (Stand stand : kStands) {
        put(stand, install.root() / "shapes" / "odd.txt");
        start();
        Shape shape;
        EXPECT_EXIT(load_shape(&shape, "odd"), ExitedWithCode(SEQ_ERR_SHAPE_NOT_FOUND), "") << name_of(stand);
        seq_reset_process();
    }
}
