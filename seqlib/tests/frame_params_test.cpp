// Start-up, modes, the parameter file, the registry and the error table.
#include "seqlib_fixture.h"

#include <cmath>

using ::testing::ExitedWithCode;

// Listing mode needs exactly "get", so case, a trailing space or extra letters turn it off;
// zeroing is on for every mode here except the exact lowercase "nz", the empty text included.
TEST_F(SeqlibTest, OnlyTheExactWordGetSelectsListingMode)
{
    struct Case {
        const char *mode;
        bool listing;
        bool zeroing;
    };
    for (const Case &c : {Case{"get", true, true}, Case{"GET", false, true}, Case{"get ", false, true},
                          Case{"gets", false, true}, Case{"nz", false, false}, Case{"NZ", false, true},
                          Case{"", false, true}}) {
        start("", c.mode);
        EXPECT_EQ(c.listing, seq_run.listing_mode) << '"' << c.mode << '"';
        EXPECT_EQ(c.zeroing, seq_run.zeroing) << '"' << c.mode << '"';
    }
}

// In listing mode the getters return 0 or an empty string, overwrite the caller's variable with
// it, and record each name with its type in seq_params in call order.
TEST_F(SeqlibTest, ListingModeGettersYieldNothingAndRegisterInOrder)
{
    start("NS 16\n", "get");
    int ns = 7;
    double p90 = 7;
    char filter[PAR_VALUE_SIZE] = "old";
    EXPECT_EQ(0, par_int("NS", &ns));
    EXPECT_EQ(0, ns);
    EXPECT_EQ(0.0, par_double("P90", &p90));
    EXPECT_EQ(0.0, p90);
    par_string("Filter", filter, sizeof filter);
    EXPECT_STREQ("", filter);
    ASSERT_EQ(3, seq_params.count);
    EXPECT_STREQ("NS", seq_params.entries[0].name);
    EXPECT_EQ(PAR_INT, seq_params.entries[0].type);
    EXPECT_STREQ("P90", seq_params.entries[1].name);
    EXPECT_EQ(PAR_DOUBLE, seq_params.entries[1].type);
    EXPECT_EQ(PAR_STRING, seq_params.entries[2].type);
}

// Names match regardless of case, and a later line overrides an earlier one; a tab separates like
// a space, the value is only the first word after the name, and an integer is read from its
// leading digits, so "-12abc" gives -12.
TEST_F(SeqlibTest, ParameterFileLookup)
{
    start("ns 16\n"
          "P90\t2.5 7\n"
          "NS 32\n"
          "\n"
          "X 1 2\n"
          "Filter 100kHz extra\n"
          "N -12abc\n");
    EXPECT_EQ(32, par_int("NS", nullptr)) << "case ignored, the last line wins";
    EXPECT_DOUBLE_EQ(2.5, par_double("p90", nullptr));
    EXPECT_EQ(1, par_int("X", nullptr)) << "only the first word is the value";
    EXPECT_EQ(-12, par_int("N", nullptr)) << "leading integer";
    char text[PAR_VALUE_SIZE];
    par_string("FILTER", text, sizeof text);
    EXPECT_STREQ("100kHz", text);
    EXPECT_EQ(7, seq_params.count) << "every line, the blank one included, is an entry";

    // A name absent from the file yields 0 or an empty string and writes 0 through the pointer, as
    // listing mode does.
    int missing = 5;
    EXPECT_EQ(0, par_int("SI", &missing));
    EXPECT_EQ(0, missing);
    EXPECT_EQ(0.0, par_double("RD", nullptr));
    par_string("Trigger", text, sizeof text);
    EXPECT_STREQ("", text);
}

// A 60-digit value comes back as 34 digits; with a 5-byte buffer par_string keeps four characters
// plus the terminator.
TEST_F(SeqlibTest, LongNamesAndValuesAreCut)
{
    const std::string name(40, 'N');
    const std::string value(60, '7');
    start(name + " " + value + "\n");
    char text[PAR_VALUE_SIZE];
    par_string(name.c_str(), text, sizeof text);
    EXPECT_EQ(std::string(34, '7'), text) << "names cut to 32 characters match, values cut to 34";
    char small[5];
    par_string(name.c_str(), small, sizeof small);
    EXPECT_STREQ("7777", small);
    EXPECT_EQ(32u, strlen(seq_params.entries[0].name));
}

// seq_init does not fail on an unreadable parameter file; the first getter exits with
// SEQ_ERR_PARAMETER_FILE, while listing mode never reads the file.
TEST_F(SeqlibTest, ParameterFileThatCannotBeReadEndsTheRunAtTheFirstGetter)
{
    const char *argv[] = {"test", "/nonexistent/x.par"};
    seq_init(2, argv);
    EXPECT_EXIT(par_int("NS", nullptr), ExitedWithCode(SEQ_ERR_PARAMETER_FILE), "");
    start("NS 16\n", "get");
    EXPECT_EQ(0, par_int("NS", nullptr)) << "listing mode reads no file";
}

// par_int accepts exactly -2147483648 to 2147483647; 2147483648 and the 20-digit negative exit
// with SEQ_ERR_PARAMETER_RANGE instead of wrapping.
TEST_F(SeqlibTest, IntegerBeyondTheIntRangeIsRefused)
{
    start("A 2147483647\nB -2147483648\nC 2147483648\nD -99999999999999999999\n");
    EXPECT_EQ(2147483647, par_int("A", nullptr));
    EXPECT_EQ(-2147483647 - 1, par_int("B", nullptr));
    EXPECT_EXIT(par_int("C", nullptr), ExitedWithCode(SEQ_ERR_PARAMETER_RANGE), "");
    EXPECT_EXIT(par_int("D", nullptr), ExitedWithCode(SEQ_ERR_PARAMETER_RANGE), "");
}

// The file may hold 100 lines, P0 to P99; a 101st makes the next getter exit with code 22.
TEST_F(SeqlibTest, HundredLinesAreAcceptedAndTheHundredAndFirstIsError22)
{
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "P" + std::to_string(i) + " " + std::to_string(i) + "\n";
    start(lines);
    EXPECT_EQ(99, par_int("P99", nullptr));

    start(lines + "NS 1\n");
    EXPECT_EXIT(par_int("NS", nullptr), ExitedWithCode(22), "");
}

// The 205-character LONG line takes two entries, so with 99 short lines the total is 101 and the
// first getter exits with code 22.
TEST_F(SeqlibTest, LineLongerThanTheBufferCountsAsSeveralLines)
{
    std::string lines;
    for (int i = 0; i < 99; ++i) lines += "P" + std::to_string(i) + " 1\n";
    start(lines + "LONG " + std::string(200, 'v') + "\n");  // 205 characters: two entries
    EXPECT_EXIT(par_int("NS", nullptr), ExitedWithCode(22), "");
}

// Codes with no text of their own, 0, 9, 35, 899, 1000 and 10001 among them, all give "Undefined
// error".
TEST_F(SeqlibTest, ErrorMessagesAndUndefinedCodes)
{
    EXPECT_STREQ("Too many loops", seq_error_message(1));
    EXPECT_STREQ("Pulse too long", seq_error_message(8));
    EXPECT_STREQ("Too many NMR parameters", seq_error_message(22));
    EXPECT_STREQ("Too many events", seq_error_message(23));
    EXPECT_STREQ("Event too long", seq_error_message(24));
    EXPECT_STREQ("Too many loops opened", seq_error_message(25));
    EXPECT_STREQ("Too many loop structure entries", seq_error_message(26));
    EXPECT_STREQ("Cannot write program file", seq_error_message(27));
    EXPECT_STREQ("Cannot write listing file", seq_error_message(31));
    EXPECT_STREQ("Cannot read parameter file", seq_error_message(32));
    EXPECT_STREQ("Installation folder not found", seq_error_message(33));
    EXPECT_STREQ("Parameter out of range", seq_error_message(34));
    for (int code : {0, 9, 35, 899, 1000, 10001}) {
        EXPECT_STREQ("Undefined error", seq_error_message(code)) << code;
    }
}

// SEQ_ERR_UNFINISHED prints its report and returns; later errors are counted but neither print nor
// end the process, so the count is 3 and stdout holds one report.
TEST_F(SeqlibTest, OnlyTheFirstErrorIsReported)
{
    start();
    testing::internal::CaptureStdout();
    seq_error(SEQ_ERR_UNFINISHED);  // prints and returns
    seq_error(SEQ_ERR_EVENT_TOO_SHORT);
    seq_error_text(905, "Echo time too short");
    EXPECT_EQ("Sequence Error 10001\nUndefined error\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(3, seq_error_count());
}

// seq_error ends the process with its code, 0 included; seq_error_text prints the given message
// and the status is cut to 901 & 0xFF.
TEST_F(SeqlibTest, ErrorsEndTheProcessWithTheirCode)
{
    start();
    EXPECT_EXIT(seq_error(SEQ_ERR_PULSE_TOO_LONG), ExitedWithCode(8), "");
    EXPECT_EXIT(seq_error(0), ExitedWithCode(0), "");
    EXPECT_EXIT(seq_error_text(901, "Tau too short"), ExitedWithCode(901 & 0xFF), "");
}

namespace {

// Carries the code passed to the error exit handler out to the catch in the test.
struct LeftRun {
    int code;
};

// Handler that never returns: it throws, unwinding out of the failing library call back into the
// test.
[[noreturn]] void leave_run(int code)
{
    throw LeftRun{code};
}

// Handler that returns, showing that the process still ends with the error's code afterwards.
void return_from_handler(int) {}

}  // namespace

// With a handler set, the error prints its report and calls the handler with its code; leave_run
// throws, so add_event(0.1) comes back as LeftRun with code 2 instead of ending the process.
TEST_F(SeqlibTest, AnErrorExitHandlerLeavesTheRunInPlaceOfTheProcess)
{
    // The handler outlives seq_reset_process; the guard clears it whatever happens here.
    struct ClearHandler {
        ~ClearHandler() { seq_set_error_exit(nullptr); }
    } clear_handler;
    start("NS 1\n");
    seq_set_error_exit(leave_run);
    testing::internal::CaptureStdout();
    int left = 0;
    try {
        add_event(0.1, 0);
    } catch (const LeftRun &run) {
        left = run.code;
    }
    EXPECT_EQ("Sequence Error 2\nEvent too short\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(SEQ_ERR_EVENT_TOO_SHORT, left);

    seq_reset_process();
    start("NS 1\n");
    EXPECT_EQ(0, seq_error_count()) << "a reset forgets the error but keeps the handler";
    EXPECT_THROW(seq_error(SEQ_ERR_PULSE_TOO_LONG), LeftRun);

    // A handler that returns does not stop the exit: the process ends with code 8, just as it does
    // with no handler.
    seq_set_error_exit(return_from_handler);
    start();
    EXPECT_EXIT(seq_error(SEQ_ERR_PULSE_TOO_LONG), ExitedWithCode(8), "") << "a handler that returns";
    seq_set_error_exit(nullptr);
    start();
    EXPECT_EXIT(seq_error(SEQ_ERR_PULSE_TOO_LONG), ExitedWithCode(8), "");
}
