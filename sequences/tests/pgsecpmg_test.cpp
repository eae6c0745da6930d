// pgsecpmg end to end: the listing, the compiled program cell by cell, the gradient echo and the
// train timed on the compiled file, the three checks at their thresholds, trains of one and two
// echoes, and the sample parameter file.
#include "gradient_program_test.h"

namespace {

class PgsecpmgTest : public GradientProgramTest {
protected:
    PgsecpmgTest()
        : GradientProgramTest(
              "pgsecpmg", {{"NS", "4"},           {"DS", "0"},        {"P90", "10"},     {"P180", "20"},
                           {"RG", "50"},          {"SF", "20"},       {"DEAD", "20"},    {"RD", "100"},
                           {"RFA", "500"},        {"SI", "100"},      {"D1", "100"},     {"D3", "1000"},
                           {"D4", "5000"},        {"D5", "0"},        {"GRT", "200"},    {"G1", "1000"},
                           {"G2", "1000"},        {"Filter", "test"}, {"Trigger", "no"}, {"GSH1", "ramp_up"},
                           {"GSH2", "ramp_down"}, {"TAU", "1000"},    {"Echoes", "4"}})
    {
    }

    // The echo points (the middle of each data window) and the 180° pulses' centres, in us.
    struct Train {
        Span p90;
        std::vector<double> refocusing_us, echoes_us;
    };
    Train train(const ScanRecord &scan) const
    {
        Train t{scan.rf_pulses.at(0), {}, {}};
        for (size_t i = 1; i < scan.rf_pulses.size(); ++i)
            t.refocusing_us.push_back(us(scan.rf_pulses[i].centre_ticks()));
        for (const Span &a : scan.acquisitions) t.echoes_us.push_back(us(echo_point_ticks(a, image)));
        return t;
    }
};

}  // namespace

TEST_F(PgsecpmgTest, ListingIsPgsesThenTauAndEchoes)
{
    expect_listing({{"NS", "int"},      {"DS", "int"},        {"P90", "double"},     {"P180", "double"},
                    {"RG", "double"},   {"SF", "double"},     {"DEAD", "double"},    {"RD", "double"},
                    {"RFA", "double"},  {"SI", "int"},        {"D1", "double"},      {"D3", "double"},
                    {"D4", "double"},   {"D5", "double"},     {"GRT", "double"},     {"G1", "double"},
                    {"G2", "double"},   {"Filter", "string"}, {"Trigger", "string"}, {"GSH1", "string"},
                    {"GSH2", "string"}, {"TAU", "double"},    {"Echoes", "int"}});
}

TEST_F(PgsecpmgTest, EventTable)
{
    ASSERT_EQ(0, run().exit_code);
    // TXE 5, LEAD 30, AQ 1000: A = 3485 as in pgse; S = 1510, B = 5000 - (1510 + 20 + 30 + 500) = 2940,
    // Z = 1000 - 510 - 5 = 485, X = 1000 - (500 + 10 + 20 + 30) = 440, Y = 485.
    expect_events({
        {272, 10000000, 0, 1, 0},  // RD 100 ms
        {274, 500, 0x20, 58, 1},   // enable lead, phase list 1
        {276, 1000, 0x21, 1, 0},   // 90° pulse
        {278, 10000, 0, 1, 0},     // D1
        {280, 50, 0, 141, 1000},  {286, 593, 0x20000, 1, 0}, {288, 100000, 0, 1, 0},  // ramp, plateau D3
        {290, 50, 0, 141, 1000},  {296, 593, 0x20000, 1, 0},                          // ramp down
        {298, 348000, 0, 1, 0},                                                       // A - TXE
        {300, 500, 0x20, 59, 1},  // enable lead, phase list 2
        {302, 2000, 0x21, 1, 0},  // 180° pulse
        {304, 10000, 0, 1, 0},    {306, 50, 0, 141, 1000},   {314, 100000, 0, 1, 0},
        {316, 50, 0, 141, 1000},  {322, 593, 0x20000, 1, 0}, {324, 294000, 0, 1, 0},  // B
        {326, 2000, 0, 14, 0},     // dead time, receiver phase list 3
        {328, 103000, 16, 1, 4},   // the gradient echo: LEAD + AQ
        {330, 48500, 0, 59, 1},    // Z, phase list 2
        {332, 500, 0x20, 1, 0},    // enable lead of the train's first 180° pulse
        {334, 2000, 0x21, 1, 0},   // 180° pulse, first event of the loop body
        {336, 44000, 0, 1, 0},     // X
        {338, 2000, 0, 14, 0},     // dead time, receiver phase list 3
        {340, 103000, 16, 1, 4},   // acquisition
        {342, 48500, 0, 59, 1},    // Y, phase list 2
        {344, 500, 0x20, 4, 334},  // enable lead, end of the loop in slot 0
        {346, 1000, 0, 108, 0},   {348, 1000, 0, 109, 0},    {350, 1000, 0, 110, 0},
    });
    EXPECT_EQ(2u, image.word(30)) << "Echoes - 1 passes of the train";
    EXPECT_EQ(400u, image.word(88)) << "four echoes of 100 points";
    EXPECT_EQ(384u, image.word(4000)) << "four ramps of 32 rows of 3 words";
    EXPECT_EQ(0xD8u, image.word(480));
    EXPECT_EQ(0xA5u, image.word(482));
    EXPECT_EQ(0xD8u, image.word(484));
}

// Measured on the compiled file: the preparation of pgse, the gradient echo centred on its
// window D4 after the 180° pulse's centre, the train's 180° pulses TAU after an echo and TAU
// before the next; D5 moves the first window alone, and RF1 on line 2 moves every pulse there.
TEST_F(PgsecpmgTest, GradientEchoAndTrainOnTheCompiledFile)
{
    struct Case {
        const char *config;
        const char *tau, *d5, *p180;
        int rf1;
    };
    const Case cases[] = {
        {"", "1000", "0", "20", 1},
        {"", "750.5", "-40", "17", 1},
        {"[sequence]\nRF1=2\nTXE=2.5\n", "1234.5", "25", "20", 2},
    };
    for (const Case &c : cases) {
        install.write_root_file("system/system.cfg", c.config);
        set("TAU", c.tau);
        set("D5", c.d5);
        set("P180", c.p180);
        const RunResult result = run();
        ASSERT_EQ(0, result.exit_code) << c.config << result.out;
        const ScanRecord scan = record_scan(image, c.rf1);
        ASSERT_TRUE(scan.complete);
        ASSERT_EQ(5u, scan.rf_pulses.size()) << c.config;
        ASSERT_EQ(4u, scan.acquisitions.size()) << c.config;
        ASSERT_EQ(4u, scan.gradients.size());
        const Train t = train(scan);
        const double tau = std::stod(c.tau), d5 = std::stod(c.d5);
        EXPECT_NEAR(5000, t.refocusing_us[0] - us(t.p90.centre_ticks()), 0.01) << "D4";
        EXPECT_NEAR(5000 + d5, t.echoes_us[0] - t.refocusing_us[0], 0.01) << c.config << " the gradient echo";
        const double gradient_echo_us = t.refocusing_us[0] + 5000;
        EXPECT_NEAR(tau, t.refocusing_us[1] - gradient_echo_us, 0.01) << c.config;
        for (size_t e = 1; e < 4; ++e) {
            EXPECT_NEAR(tau, t.echoes_us[e] - t.refocusing_us[e], 0.01) << c.config << " echo " << e;
            if (e + 1 < t.refocusing_us.size()) {
                EXPECT_NEAR(tau, t.refocusing_us[e + 1] - t.echoes_us[e], 0.01) << c.config << " echo " << e;
            }
        }
        for (size_t i = 1; i < scan.rf_pulses.size(); ++i) {
            EXPECT_NEAR(std::stod(c.p180), us(scan.rf_pulses[i].ticks()), 0.01);
        }
        EXPECT_EQ(10000, scan.gradients[2].start_ticks - scan.rf_pulses[1].end_ticks)
            << "D1 after the 180° pulse";
    }
}

// 901 "D4 too short" as in pgse (TXE above A, or B below 0.2 us), 902 "TAU too short" when Z, X
// or Y comes out below 0.2 us, each binding in turn, and 903 for a train without the gradient echo.
TEST_F(PgsecpmgTest, TimingChecksAtTheirThresholds)
{
    // A = TXE passes and leaves the delay before the 180° lead 0 us: the library's error 2.
    set("TAU", "2000");
    set("D5", "1000");
    set("D4", "1520");
    expect_error(2, "Event too short");
    set("D4", "1519.99");
    expect_error(901, "D4 too short");

    // B = D4 + D5 - 2060.
    set("D5", "-3000");
    set("D4", "5060.25");
    ASSERT_EQ(0, run().exit_code);
    EXPECT_EQ(25, image.event(324).ticks);
    set("D4", "5060.15");
    expect_error(901, "D4 too short");

    struct Case {
        const char *config, *d5;
        double zero;  // the TAU that leaves the binding delay 0 us
        int cell;
    };
    const Case cases[] = {
        {"", "0", 560, 336},                          // X = TAU - (500 + 10 + 20 + 30)
        {"", "100", 615, 330},                        // Z = TAU - (100 + 500 + 10) - 5
        {"[sequence]\nTXE=100\n", "-100", 610, 342},  // Y = TAU - (500 + 10) - 100
    };
    set("D4", "5000");
    for (const Case &c : cases) {
        install.write_root_file("system/system.cfg", c.config);
        set("D5", c.d5);
        set("TAU", std::to_string(c.zero + 0.25));
        const RunResult result = run();
        ASSERT_EQ(0, result.exit_code) << c.zero << result.out;
        EXPECT_EQ(25, image.event(c.cell).ticks) << c.zero;
        set("TAU", std::to_string(c.zero + 0.15));
        expect_error(902, "TAU too short");
    }

    install.write_root_file("system/system.cfg", "");
    set("D5", "0");
    set("TAU", "1000");
    for (const char *echoes : {"0", "-1", "-2147483648"}) {
        set("Echoes", echoes);
        expect_error(903, "Echoes less than 1");
    }
}

// One echo is the gradient echo alone (the train's loop dropped); two run the train's body once
// without a loop instruction.
TEST_F(PgsecpmgTest, TrainsOfOneAndTwoEchoes)
{
    struct Case {
        const char *echoes;
        size_t pulses, acquisitions;
    };
    for (const Case &c : {Case{"1", 2, 1}, Case{"2", 3, 2}}) {
        set("Echoes", c.echoes);
        const ScanRecord scan = run_and_record();
        EXPECT_EQ(c.pulses, scan.rf_pulses.size()) << c.echoes;
        EXPECT_EQ(c.acquisitions, scan.acquisitions.size()) << c.echoes;
        EXPECT_EQ(100u * c.acquisitions, image.word(88)) << c.echoes;
        for (const RecordedEvent &e : scan.events) EXPECT_NE(4u, e.event.opcode) << c.echoes << ": no loop";
    }
}

TEST_F(PgsecpmgTest, SampleParameterFile)
{
    const RunResult result = run_sample();
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ("", result.out);
    EXPECT_EQ(16384u + 8192u, image.size_bytes());
    EXPECT_EQ(198u, image.word(30)) << "199 passes of the train";
    EXPECT_EQ(6400u, image.word(88));
}
