// The data-link stand-in: what it serves from the data folder, and that it never writes past the
// buffer sizes its callers give.
#include "brova.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

class BrovaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("brova_test_" + std::to_string(getpid()));
        fs::create_directories(root_ / "!!Data");
        setenv("TESSORA_ROOT", root_.c_str(), 1);
    }
    void TearDown() override
    {
        CloseNMRDataLink();
        unsetenv("TESSORA_ROOT");
        fs::remove_all(root_);
    }
    void write(const char *name, const std::string &text) { std::ofstream(root_ / "!!Data" / name) << text; }
    fs::path root_;
};

TEST_F(BrovaTest, ServesPointsSkippingCommentsAndBlankLines)
{
    write("Current.DAT", "# re im\n1.5 -2\n\n  3e2\t4.25  \r\n");
    EXPECT_EQ(1, TessoraDataLink());
    double re[4] = {}, im[4] = {};
    EXPECT_EQ(2, GetData(4, re, im));
    EXPECT_EQ(1.5, re[0]);
    EXPECT_EQ(-2.0, im[0]);
    EXPECT_EQ(300.0, re[1]);
    EXPECT_EQ(4.25, im[1]);
}

TEST_F(BrovaTest, DataItCannotHandOverWholeIsRefused)
{
    double re[2] = {}, im[2] = {};
    EXPECT_EQ(-1, GetData(2, re, im));  // link not open
    EXPECT_EQ(0, TessoraDataLink());
    EXPECT_EQ(0, GetData(2, re, im));  // no data set
    for (const char *points : {"1 2\n3\n", "1 2 3\n", "1 2\nx y\n", "1 1\n2 2\n3 3\n"}) {
        write("current.dat", points);
        EXPECT_EQ(-1, GetData(2, re, im)) << points;
    }
}

TEST_F(BrovaTest, ParametersIgnoreCaseAndTheLastLineCounts)
{
    write("current.par", "# host parameters\nSF 20.1\nfilter 200kHz\nsf 20.2 MHz\nempty\n");
    TessoraDataLink();
    char value[32] = "unchanged";
    char kind[5] = "";
    EXPECT_NE(0, GetParameter("sf", value, kind));
    EXPECT_STREQ("20.2", value);
    EXPECT_STREQ("num", kind);
    EXPECT_NE(0, GetParameter("FILTER", value, kind));
    EXPECT_STREQ("200kHz", value);
    EXPECT_STREQ("text", kind);
    strcpy(value, "unchanged");
    EXPECT_EQ(0, GetParameter("empty", value, kind));
    EXPECT_EQ(0, GetParameter("rg", value, kind));
    EXPECT_STREQ("unchanged", value);
}

TEST_F(BrovaTest, LongValuesAreCutToTheSmallestBufferCallersGive)
{
    write("current.par", "filter " + std::string(100, 'f') + "\n");
    TessoraDataLink();
    char value[40];
    memset(value, '#', sizeof value);
    char kind[5];
    EXPECT_NE(0, GetParameter("filter", value, kind));
    EXPECT_EQ(std::string(31, 'f'), value);
    EXPECT_EQ(std::string(8, '#'), std::string(value + 32, 8));
}
