// The message table and the reporting of the first error.
#include "seqlib/error_codes.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// Everything errors_reset clears: the call count and the two texts that seq_error can add to its
// report.
struct ErrorState {
    int calls;               // seq_error calls so far
    // Returned by seq_error_message for codes 900 to 999; seq_error_text fills it, cut to 255
    // bytes, and it stays empty until then.
    char program_text[256];  // message of the sequence program's code (900 to 999)
    // The detail is printed only when the reported code equals this one, so a detail kept for code
    // 5 is not shown with error 6.
    int detail_code;         // the code that detail belongs to, 0 when there is none
    char detail[512];        // what the library adds to its message for that code
};
ErrorState state;
// Called with the code just before exit; since errors_reset rebuilds only ErrorState, a handler
// set once stays in force.
SeqErrorExit error_exit = nullptr;  // not part of ErrorState: a reset keeps it

// Indexed by code; the null entries (0 and 9) fall through to the later checks in
// seq_error_message.
const char *const kMessages[] = {
    nullptr,
    "Too many loops",                   // 1
    "Event too short",                  // 2
    "More than one event control",      // 3
    "No data points",                   // 4
    "SW not defined",                   // 5
    "Acquisition time too short",       // 6
    "No EndEvents",                     // 7
    "Pulse too long",                   // 8
    nullptr,                            // 9
    "Shape not found",                  // 10
    "Too many acquires",                // 11
    "Shape time too short",             // 12
    "List error",                       // 13
    "Step list error",                  // 14
    "Shim value too large",             // 15
    "Too many gradients",               // 16
    "Zero or negative counter",         // 17
    "Table gradient value too large",   // 18
    "SetFrequency Missing",             // 19
    "SetRFA Missing",                   // 20
    "SetRG Missing",                    // 21
    "Too many NMR parameters",          // 22
    "Too many events",                  // 23
    "Event too long",                   // 24
    "Too many loops opened",            // 25
    "Too many loop structure entries",  // 26
    "Cannot write program file",        // 27
    "Shape file line not a number",     // 28
    "Shape has no samples",             // 29
    "Table memory full",                // 30
    "Cannot write listing file",        // 31
    "Cannot read parameter file",       // 32
    "Installation folder not found",    // 33
    "Parameter out of range",           // 34
};
// Counts the null entry at index 0 as well, so the last valid index is kTableSize - 1.
constexpr int kTableSize = static_cast<int>(sizeof kMessages / sizeof kMessages[0]);
const char kUndefined[] = "Undefined error";

}  // namespace

const char *seq_error_message(int code)
{
    // For example, code 9 has a null entry and lies outside 900 to 999, so it gets kUndefined;
    // code 950 gets program_text.
    if (code > 0 && code < kTableSize && kMessages[code] != nullptr) return kMessages[code];
    if (code >= 900 && code <= 999) return state.program_text;
    return kUndefined;
}

void seq_error(int code)
{
    // The post-increment lets only the first call through; every later call only raises the count
    // and returns.
    if (state.calls++ > 0) return;
    const char *message = seq_error_message(code);
    printf("Sequence Error %d\n", code);
    if (state.detail_code == code && state.detail[0] != '\0')
        printf("%s: %s\n", message, state.detail);
    else
        printf("%s\n", message);
    // Flushed so that the report is on stdout before the handler runs.
    fflush(stdout);
    // A code above 9999 without a message returns instead of exiting, but it has already been
    // counted, so later errors print nothing.
    if (code > 9999 && message == kUndefined) return;
    if (error_exit != nullptr) error_exit(code);
    exit(code);
}

void seq_error_text(int code, const char *text)
{
    if (code >= 900 && code <= 999) {
        // Only codes 900 to 999 keep the text, and a null text is kept as an empty one; for any
        // other code the text is dropped.
        snprintf(state.program_text, sizeof state.program_text, "%s", text ? text : "");
    }
    seq_error(code);
}

void seq_error_detail(int code, const char *format, ...)
{
    // Kept only before the first error, so the detail always belongs to the one error that is
    // reported.
    if (state.calls == 0) {
        va_list arguments;
        va_start(arguments, format);
        vsnprintf(state.detail, sizeof state.detail, format, arguments);
        va_end(arguments);
        state.detail_code = code;
    }
    seq_error(code);
}

int seq_error_count()
{
    return state.calls;
}

void seq_set_error_exit(SeqErrorExit handler)
{
    error_exit = handler;
}

void errors_reset()
{
    // The count and both texts go back to zero and empty strings; error_exit is left as it was.
    state = ErrorState{};
}
