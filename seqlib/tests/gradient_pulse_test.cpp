// Gradient pulses: their table rows, their events and timing, and their errors.
#include "binfile/program.h"
#include "binfile/scan_machine.h"
#include "seqlib_fixture.h"

#include <cmath>

using ::testing::ExitedWithCode;

namespace {

// One expected event at a cell, compared field by field with what binfile decodes there.
struct Expected {
    int cell;
    int32_t ticks;
    uint32_t control;
    uint32_t opcode;
    uint32_t argument;
};

// Copies all kImageWords of seq_image into a binfile::FileWords so the events are read back
// through binfile's own accessors.
void expect_events(const std::vector<Expected> &table)
{
    const binfile::FileWords image(std::vector<uint32_t>(seq_image, seq_image + binfile::kImageWords));
    for (const Expected &e : table) {
        const binfile::EventWords actual = image.event(e.cell);
        EXPECT_EQ(e.ticks, actual.ticks) << "cell " << e.cell;
        EXPECT_EQ(e.control, actual.control) << "cell " << e.cell;
        EXPECT_EQ(e.opcode, actual.opcode) << "cell " << e.cell;
        EXPECT_EQ(e.argument, actual.argument) << "cell " << e.cell;
    }
}

// Runs the first pass of the scan loop of the program at bin_path with binfile's scan machine:
// the length in ticks of each gradient pulse, from its first set-up event to the end of its
// playback of rows x ticks per row.
std::vector<int64_t> gradient_pulse_ticks(const std::string &bin_path)
{
    // Observer recording, for each gradient playback, its end ticks minus the ticks at which its
    // set-up began.
    struct Lengths : binfile::ScanObserver {
        std::vector<int64_t> ticks;
        void on_gradient_playback(const binfile::GradientPlayback &g) override
        {
            ticks.push_back(g.end_ticks() - g.setup_start_ticks);
        }
    } lengths;
    const binfile::Program program = binfile::read_program(bin_path);
    binfile::ScanMachine(program).run(1, lengths);
    return lengths.ticks;
}

// Finishes the program, which seq_end writes to bin_path, and runs it as above.
std::vector<int64_t> finish_and_run(const std::string &bin_path)
{
    // Frequency, RF amplitude and receiver gain are set first so seq_end has every required
    // setting before it writes the file.
    set_frequency(20);
    set_rf_amplitude(500);
    set_receiver_gain(50);
    seq_end(50000, 0);
    return gradient_pulse_ticks(bin_path);
}

// At namespace scope these start zero-initialised, so empty_shape has no samples.
GradientSpec spec_x, spec_y, spec_z;
Shape empty_shape;

}  // namespace

// After seq_begin(1) the pulse starts at cell 272: the amplitude event (50 ticks), two set-up
// events of 550 and 400, then n = 99000 playback ticks, a total of 100000 ticks, exactly 1000 us
// at 100 MHz. The table gets one row of three columns, with 32767 in X's.
TEST_F(SeqlibTest, SquareGradientPulse)
{
    start();
    seq_begin(1);
    make_gradient(&spec_x, builtin_shape("square_up"), 1000);
    EXPECT_EQ(0, gradient_x(&spec_x));
    EXPECT_EQ(0, gradient_pulse(1000));
    // s = 0.5, R = 1, n = (1000 - 0.5 - 9.5) x 100 / 1 = 99000, r = 0.
    expect_events(
        {{272, 50, 0, 141, 1000}, {274, 550, 0, 139, 0}, {276, 400, 0, 140, 1}, {278, 99000, 0x20000, 1, 0}});
    // The cursor ends on the playback event.
    EXPECT_EQ(278, seq_events.cell);
    ASSERT_EQ(3, table_size());
    EXPECT_EQ(32767u, seq_table[0]);
    EXPECT_EQ(0u, seq_table[1]);
    EXPECT_EQ(0u, seq_table[2]);
    // The pulse clears the axis selections, so a next pulse needs new gradient_x/y/z calls.
    EXPECT_EQ(nullptr, seq_gradients.selected[0]) << "selections are cleared";
    EXPECT_EQ(std::vector<int64_t>{100000}, finish_and_run(bin_path()));
}

// Each selected axis gets an amplitude event in x-then-y order though gradient_y was called first;
// the ramp's 32 samples set the row count, so Y's one-sample square is held at 32767 in all 32
// rows and the Z column stays 0.
TEST_F(SeqlibTest, RampAndSquareOnTwoAxesShareTheRows)
{
    start();
    required_settings();
    seq_begin(1);
    make_gradient(&spec_x, builtin_shape("ramp_up"), 100);
    make_gradient(&spec_y, builtin_shape("square_up"), -200);
    gradient_y(&spec_y);
    gradient_x(&spec_x);
    gradient_pulse(1000);
    // s = 1, R = 32, n = 989.5 x 100 / 32 = 3092 (truncated), r = 989.5 - 989.44 = 0.06.
    expect_events({{272, 50, 0, 141, 100},
                   {274, 50, 0, 143, static_cast<uint32_t>(-200)},
                   {276, 550, 0, 139, 0},
                   {278, 406, 0, 140, 32},
                   {280, 3092, 0x20000, 1, 0}});
    // Total ticks: 50 + 50 + 550 + 406 + 32 × 3092 = 100000, which the scan machine confirms
    // below.
    ASSERT_EQ(96, table_size());
    const Shape *ramp = builtin_shape("ramp_up");
    for (int row = 0; row < 32; ++row) {
        EXPECT_EQ(static_cast<uint32_t>(ramp->samples[row]), seq_table[3 * row]) << row;
        EXPECT_EQ(32767u, seq_table[3 * row + 1]) << row;
        EXPECT_EQ(0u, seq_table[3 * row + 2]) << row;
    }

    // The rows reach the program file in the first table block.
    add_event(1, 0);
    seq_end(50000, 0);
    const binfile::FileWords image = binfile::read_file_words(bin_path());
    // The file is 16384 bytes plus one 8192-byte table block; word 4000 holds the 96 table words,
    // and the block has two header words (3 and 0) before the rows, so row r, column c is block
    // word 2 + 3r + c, and word 2 + 96 lies past the rows.
    ASSERT_EQ(16384u + 8192u, image.size_bytes());
    EXPECT_EQ(96u, image.word(4000));
    EXPECT_EQ(3u, image.block_word(0, 0));
    EXPECT_EQ(0u, image.block_word(0, 1));
    EXPECT_EQ(1057u, image.block_word(0, 2 + 3));
    EXPECT_EQ(32767u, image.block_word(0, 2 + 3 * 31 + 1));
    EXPECT_EQ(0u, image.block_word(0, 2 + 96));
    EXPECT_EQ(std::vector<int64_t>{100000}, gradient_pulse_ticks(bin_path()))
        << "the whole pulse lasts exactly t";
}

// The loaded samples 1 and 2 go into the table as 16383 and 32767, and the ramp sets 32 rows, so
// the second step sample fills rows 1 to 31. With "zxy", logical X uses opcode 144 and column 2,
// logical Z uses opcode 143 and column 1, and column 0 stays 0.
TEST_F(SeqlibTest, ShorterShapeHoldsItsLastSampleAndAxesFollowTheMap)
{
    install.write_root_file("shapes/step.txt", "1\n2\n");
    start();
    set_gradient_axes("zxy");  // logical X -> physical Z, Y -> X, Z -> Y
    static Shape step;
    load_shape(&step, "step");
    seq_begin(1);
    make_gradient(&spec_x, &step, 7);
    make_gradient(&spec_z, builtin_shape("ramp_down"), 9);
    gradient_z(&spec_z);
    gradient_x(&spec_x);
    gradient_pulse(2000);
    expect_events({{272, 50, 0, 144, 7}, {274, 50, 0, 143, 9}, {278, 406, 0, 140, 32}});
    ASSERT_EQ(96, table_size());
    EXPECT_EQ(16383u, seq_table[2]) << "logical X in physical Z's column";
    EXPECT_EQ(32767u, seq_table[3 * 1 + 2]);
    EXPECT_EQ(32767u, seq_table[3 * 31 + 2]) << "the last sample held";
    EXPECT_EQ(32767u, seq_table[1]) << "logical Z in physical Y's column";
    EXPECT_EQ(0u, seq_table[3 * 31 + 1]);
    EXPECT_EQ(0u, seq_table[0]);
}

TEST_F(SeqlibTest, GradientLineSelects)
{
    start();
    seq_begin(1);
    make_gradient_line(&spec_y, builtin_shape("square_up"), 3);
    gradient_y(&spec_y);
    gradient_pulse(1000);
    expect_events({{272, 50, 0, 181, 8}, {274, 550, 0, 139, 0}});
    make_gradient_line_amplitude(&spec_z, builtin_shape("square_up"), 0, 55);
    EXPECT_EQ(55, spec_z.amplitude);
    gradient_z(&spec_z);
    gradient_pulse(1000);
    expect_events({{280, 50, 0, 182, 1}, {282, 550, 0, 139, 3}});
}

TEST_F(SeqlibTest, GradientPulseLastsExactlyItsDuration)
{
    struct Case {
        const char *config;
        const char *shape;
        double duration_us;
        int64_t ticks;
    };
    // Each case must measure exactly duration × clock MHz, so 1234.56 us gives 123456 ticks and
    // type 2 gives 1000 × 40 = 40000.
    const Case cases[] = {
        {"", "square_up", 1234.56, 123456}, {"", "ramp_up", 1234.56, 123456},
        {"", "ramp_down", 200, 20000},      {"[Hardware]\nType=2\n", "ramp_up", 1000, 40000},
        {"", "ramp_up", 138, 13800},  // n = 400 exactly
    };
    for (const Case &c : cases) {
        config(c.config);
        start();
        seq_begin(1);
        make_gradient(&spec_x, builtin_shape(c.shape), 1);
        gradient_x(&spec_x);
        gradient_pulse(c.duration_us);
        EXPECT_EQ(std::vector<int64_t>{c.ticks}, finish_and_run(bin_path()))
            << c.shape << " " << c.duration_us;
        // Resets the process state so each case starts afresh with its own configuration.
        seq_reset_process();
    }
}

TEST_F(SeqlibTest, GradientPulseErrors)
{
    start();
    seq_begin(1);
    make_gradient(&spec_x, builtin_shape("ramp_up"), 1);
    gradient_x(&spec_x);
    // One ramp axis needs 10 us of set-up, so 100 us leaves (100 − 10) × 100 / 32 = 281 ticks per
    // row and 137.99 us leaves 399; under 400 per row is code 12.
    EXPECT_EXIT(gradient_pulse(100), ExitedWithCode(12), "") << "32 rows of 281 ticks";
    EXPECT_EXIT(gradient_pulse(137.99), ExitedWithCode(12), "") << "399 ticks per row";
    EXPECT_EXIT(gradient_pulse(0.0 / 0.0), ExitedWithCode(12), "");
    EXPECT_EXIT(gradient_pulse(1e9), ExitedWithCode(24), "") << "ticks per row beyond the tick field";
    EXPECT_EXIT((phase_advance(1), gradient_pulse(1000)), ExitedWithCode(3), "")
        << "a program control before the pulse collides with the amplitude event";

    // EXPECT_EXIT runs each failing call in a child process, so here X is still selected and this
    // pulse succeeds.
    gradient_pulse(1000);
    EXPECT_EXIT(gradient_pulse(1000), ExitedWithCode(29), "") << "nothing selected any more";
    make_gradient(&spec_y, &empty_shape, 1);
    gradient_y(&spec_y);
    EXPECT_EXIT(gradient_pulse(1000), ExitedWithCode(29), "") << "a shape without samples";
    // spec_y is still selected in this process because its pulse failed only in the child, so
    // remaking it with a null shape is checked as well.
    make_gradient(&spec_y, nullptr, 1);
    EXPECT_EXIT(gradient_pulse(1000), ExitedWithCode(29), "");
}

// Filling all but three words of table memory leaves room for exactly one square row, whose
// address kTableMemoryWords − 3 appears as the argument word of the event at cell 274; a second
// square finds no room and exits with code 30.
TEST_F(SeqlibTest, GradientPulseIntoAFullTableMemory)
{
    start();
    seq_begin(1);
    static uint32_t filler[binfile::kTableMemoryWords];
    ASSERT_EQ(0, table_append(filler, binfile::kTableMemoryWords - 3));
    make_gradient(&spec_x, builtin_shape("square_up"), 1);
    gradient_x(&spec_x);
    gradient_pulse(1000);
    EXPECT_EQ(binfile::kTableMemoryWords, table_size()) << "the last three words still take a square";
    EXPECT_EQ(static_cast<uint32_t>(binfile::kTableMemoryWords - 3), seq_image[2 * 274 + 3]);
    gradient_x(&spec_x);
    EXPECT_EXIT(gradient_pulse(1000), ExitedWithCode(30), "") << "never the address -1";
}

// par_truncated cuts toward zero, so 12.7 gives 12, -3.9 gives -3 and 2147483647.9 gives INT_MAX;
// a value whose truncation leaves the int range, 1e308 or NaN exits with code 34.
TEST(ParTruncated, TruncatedTowardZeroAndRefusedBeyondTheIntRange)
{
    EXPECT_EQ(12, par_truncated("G1", 12.7));
    EXPECT_EQ(-3, par_truncated("G1", -3.9));
    EXPECT_EQ(2147483647, par_truncated("G1", 2147483647.9));
    EXPECT_EQ(-2147483647 - 1, par_truncated("G1", -2147483648.9));
    for (double value : {2147483648.0, -2147483649.0, 1e308, -1e308, std::nan("")}) {
        EXPECT_EXIT(par_truncated("G1", value), ExitedWithCode(34), "") << value;
    }
}

TEST(TableGradients, ListAndValueTable)
{
    // With no fixture here, the process state and the default shapes are set up by hand.
    seq_reset_process();
    init_default_shapes();
    // add_table_gradient returns indices 0 to 99 in order; each spec gets the marker, line -1, the
    // amplitude given and the built-in square_up shape, and a 101st exits with code 16.
    for (int i = 0; i < TABLE_GRADIENTS; ++i) ASSERT_EQ(i, add_table_gradient(10 * i));
    const GradientSpec &last = seq_table_gradients.specs[99];
    EXPECT_EQ(GRADIENT_SPEC_MARKER, last.marker);
    EXPECT_EQ(-1, last.line);
    EXPECT_EQ(990, last.amplitude);
    EXPECT_EQ(builtin_shape("square_up"), last.shape);
    EXPECT_EXIT(add_table_gradient(1), ExitedWithCode(16), "");
    // A reset empties the list for the next run in the process.
    seq_reset_process();
    init_default_shapes();
    EXPECT_EQ(0, add_table_gradient(5));
    EXPECT_EQ(5, seq_table_gradients.specs[0].amplitude);
    EXPECT_EQ(1, seq_table_gradients.count);

    // gradient_table fills n evenly spaced values, starting at -(n / 2) × step: n = 5 with step
    // 100 gives -200 to 200, and n = 4 with 16384 gives -32768 to 16384. With step -16384 the
    // first value is 32768, which exits with code 18.
    int values[5];
    gradient_table(values, 5, 100);
    EXPECT_EQ((std::vector<int>{-200, -100, 0, 100, 200}), std::vector<int>(values, values + 5));
    gradient_table(values, 4, 16384);
    EXPECT_EQ((std::vector<int>{-32768, -16384, 0, 16384}), std::vector<int>(values, values + 4));
    EXPECT_EXIT(gradient_table(values, 4, -16384), ExitedWithCode(18), "") << "first = 32768";
    seq_reset_process();
}
