// magtemp and magtempset end to end: their listings, the request frames in the arguments of the
// serial-byte events, the event tables, and magtempset's standard output for setpoints that
// round up, down and below zero, and for setpoints that do not fit the register.
#include "scan_record.h"
#include "sequence_fixture.h"

#include <cstdio>

namespace {

class MagtempTest : public SequenceFixture {
protected:
    MagtempTest() : SequenceFixture("magtemp") {}
    void SetUp() override
    {
        SequenceFixture::SetUp();
        params = {{"MagTemp", "30"}, {"P90", "10"}, {"SF", "20"}, {"DEAD", "20"}};
    }
};

class MagtempsetTest : public SequenceFixture {
protected:
    MagtempsetTest() : SequenceFixture("magtempset") {}
    void SetUp() override
    {
        SequenceFixture::SetUp();
        params = {{"MagTemp", "30"}, {"P90", "10"}, {"SF", "20"}, {"DEAD", "20"}};
    }
};

// Serial-byte events of 520 us from cell 276, one per frame byte.
std::vector<ExpectedEvent> frame_events(const std::vector<uint32_t> &frame)
{
    std::vector<ExpectedEvent> table;
    int cell = 276;
    for (uint32_t byte : frame) {
        table.push_back({cell, 52000, 0, 120, byte});
        cell += 2;
    }
    return table;
}

const std::vector<std::pair<std::string, std::string>> kMagnetParameters = {
    {"MagTemp", "double"}, {"P90", "double"}, {"SF", "double"}, {"DEAD", "double"}};

}  // namespace

TEST_F(MagtempTest, ListingHasFourDoublesAndNoUnits)
{
    const RunResult result = listing();
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("EXIT\n", result.out);
    EXPECT_EQ(listing_text(kMagnetParameters), install.read_work_file("x.par"));
    EXPECT_TRUE(std::filesystem::exists(install.work() / "x.par.units"));
    EXPECT_EQ("", install.read_work_file("x.par.units"));
}

TEST_F(MagtempTest, ReadRequestEventTable)
{
    const RunResult result = run();
    ASSERT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    EXPECT_EQ(16384u, image.size_bytes());
    expect_events(join(join(join(prologue(),
                                 {
                                     {272, 10000000, 0, 1, 0},  // settling, 100 ms
                                     {274, 1000, 0, 74, 32},
                                 }),
                            frame_events({0x01, 0x03, 0x00, 0x01, 0x00, 0x02, 0x95, 0xCB})),
                       {
                           {292, 1000, 0, 74, 0},
                           {294, 10000000, 0, 121, 89},  // the reply, 100 ms
                           {296, 1000, 0, 74, 32},
                           {298, 5000, 0, 103, 0},
                           {300, 2500000, 0, 131072, 0x4001},
                           {302, 2234900, 0, 2, 264},  // 50000 - 27651: no phase list in use
                           {304, 5000000, 0, 1, 0},
                       }));
    expect_events(plain_epilogue(306, 304));

    const std::map<int, uint32_t> words = {
        {27, 1},
        {19, 16},
        {88, 32},
        {14, 1023},
        {15, 1023},
        {16, 1023},
        {17, 1023},
        {80, 0x10000 | 1000},
        {83, 0x10000 | 1000},
        {6, 214748364},
        {28, 214748364},
        {4002, 0xFFFFFFFF},
        {480, 0},
        {4095, 1},
    };
    for (const auto &[index, value] : words) EXPECT_EQ(value, image.word(index)) << "word " << index;
    EXPECT_DOUBLE_EQ(1.0, image.dwell_us()) << "the fallback filter 1MHz";

    const ScanRecord record = record_scan(image);
    ASSERT_TRUE(record.complete);
    EXPECT_TRUE(record.pulses(0xF).empty());
    EXPECT_TRUE(record.acquisitions.empty());
}

TEST_F(MagtempTest, SampleParameterFile)
{
    install.use_sample_installation();
    std::filesystem::copy_file(std::filesystem::path(TESSORA_SAMPLE_ROOT).parent_path() / "examples" /
                                   "magtemp.par",
                               install.work() / "magtemp.par");
    const RunResult result = install.run("magtemp", {"magtemp.par"});
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    image = binfile::read_file_words(bin_path().string());
    ASSERT_EQ(16384u, image.size_bytes());
    expect_events(frame_events({0x01, 0x03, 0x00, 0x01, 0x00, 0x02, 0x95, 0xCB}));
}

TEST_F(MagtempsetTest, ListingHasFourDoublesAndPrintsNothingElse)
{
    const RunResult result = listing();
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ("EXIT\n", result.out);
    EXPECT_EQ(listing_text(kMagnetParameters), install.read_work_file("x.par"));
    EXPECT_EQ("", install.read_work_file("x.par.units"));
}

// The register value in tenths (rounded to the nearest tenth) is printed as its low 16 bits,
// then the frame in "%2x " and a newline; the same bytes go into the serial-byte events.
TEST_F(MagtempsetTest, StandardOutputAndFrame)
{
    struct Case {
        const char *magtemp;
        const char *out;
        std::vector<uint32_t> frame;
    };
    const Case cases[] = {
        {"30",
         "Temperature 300  30.000000\n 1  6  0  2  1 2c 28 47 \n",
         {1, 6, 0, 2, 0x01, 0x2C, 0x28, 0x47}},
        {"25.04",
         "Temperature 250  25.040000\n 1  6  0  2  0 fa a8 49 \n",
         {1, 6, 0, 2, 0x00, 0xFA, 0xA8, 0x49}},
        {"25.05",
         "Temperature 251  25.050000\n 1  6  0  2  0 fb 69 89 \n",
         {1, 6, 0, 2, 0x00, 0xFB, 0x69, 0x89}},
        // -5 tenths travel as FF FB and print as 65531.
        {"-0.5",
         "Temperature 65531  -0.500000\n 1  6  0  2 ff fb 28 79 \n",
         {1, 6, 0, 2, 0xFF, 0xFB, 0x28, 0x79}},
        // Below zero the value is rounded to the nearest tenth too: -2.56 is -26 tenths.
        {"-2.56",
         "Temperature 65510  -2.560000\n 1  6  0  2 ff e6 e8 70 \n",
         {1, 6, 0, 2, 0xFF, 0xE6, 0xE8, 0x70}},
    };
    for (const Case &c : cases) {
        params["MagTemp"] = c.magtemp;
        const RunResult result = run();
        ASSERT_EQ(0, result.exit_code) << c.magtemp << ": " << result.out;
        EXPECT_EQ(c.out, result.out) << c.magtemp;
        expect_events(frame_events(c.frame));
    }
}

TEST_F(MagtempsetTest, WriteRequestEventTable)
{
    ASSERT_EQ(0, run().exit_code);
    expect_events(join(join(join(prologue(),
                                 {
                                     {272, 10000000, 0, 1, 0},  // settling, 100 ms
                                     {274, 1000, 0, 74, 32},
                                 }),
                            frame_events({0x01, 0x06, 0x00, 0x02, 0x01, 0x2C, 0x28, 0x47})),
                       {
                           {292, 26200, 16, 1, 4},  // fallback filter: lead 6 us + 256 x 1 us
                           {294, 1000, 0, 108, 0},
                           {296, 5000, 0, 103, 0},
                           {298, 2500000, 0, 131072, 0x4001},
                           {300, 2234900, 0, 2, 264},
                           {302, 5000000, 0, 1, 0},
                       }));
    expect_events(plain_epilogue(304, 302));
    EXPECT_EQ(256u, image.word(88));
    EXPECT_EQ(1u, image.word(27));
}

// The register holds 16 bits: a setpoint whose tenths do not fit a signed 16-bit value would
// arrive as some other temperature, so it is refused before anything is printed or written.
TEST_F(MagtempsetTest, SetpointOutsideTheRegisterOrNotANumberIsRefused)
{
    struct Case {
        const char *magtemp;
        const char *first_line;  // nullptr: refused with the message
        const char *message;
    };
    const char kOutOfRange[] = "MagTemp out of range";
    const char kNotANumber[] = "MagTemp is not a number";  // would read as 0, or as 25 for "25,5"
    const Case cases[] = {
        {"3276.7", "Temperature 32767  3276.700000\n", nullptr},
        {"-3276.8", "Temperature 32768  -3276.800000\n", nullptr},
        {"+2.5e1", "Temperature 250  25.000000\n", nullptr},
        {"3276.8", nullptr, kOutOfRange},
        {"-3276.9", nullptr, kOutOfRange},
        {"1e12", nullptr, kOutOfRange},
        {"nan", nullptr, kNotANumber},
        {"-inf", nullptr, kNotANumber},
        {"abc", nullptr, kNotANumber},
        {"25,5", nullptr, kNotANumber},
        {"0x19", nullptr, kNotANumber},
        {"25.", "Temperature 250  25.000000\n", nullptr},
        {".5e", nullptr, kNotANumber},
    };
    for (const Case &c : cases) {
        params["MagTemp"] = c.magtemp;
        const RunResult result = run();
        if (c.first_line != nullptr) {
            EXPECT_EQ(0, result.exit_code) << c.magtemp;
            EXPECT_EQ(c.first_line, result.out.substr(0, result.out.find('\n') + 1));
        } else {
            EXPECT_EQ(901 & 255, result.exit_code) << c.magtemp << " (901 in the low 8 bits)";
            EXPECT_EQ(std::string("Sequence Error 901\n") + c.message + "\n", result.out) << c.magtemp;
            EXPECT_TRUE(image.empty()) << c.magtemp;
        }
    }
    params.erase("MagTemp");
    const RunResult missing = run();
    EXPECT_EQ("Sequence Error 901\nMagTemp is not a number\n", missing.out) << "no setpoint at all";
}
