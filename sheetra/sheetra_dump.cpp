// sheetra-dump: prints what libSheetra reads from a data worksheet (number columns,
// parameters, environment entries, history lines) as tab-separated text, through the library's
// five exports alone. Status: the read result (0 read, 1 not a BIFF2 worksheet, 2 unreadable or
// cut), or 3 for a wrong command line.
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "sheetra/sheetra.h"
#include "tessora/version.h"

namespace {

void usage()
{
    std::fputs("usage: sheetra-dump [--hex] FILE\n"
               "  prints the data set of the BIFF2 worksheet FILE: columns A, B, X, parameters,\n"
               "  environment entries and history lines\n"
               "  --hex      print each number as the 16 hex digits of its IEEE 754 bit pattern\n"
               "  --version  print the suite's version and nothing else\n",
               stderr);
}

// Shortest text that reads back to the same double, or its bit pattern.
std::string number_text(double value, bool hex)
{
    char text[32];
    if (hex) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::snprintf(text, sizeof text, "%016" PRIx64, bits);
        return text;
    }
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Tabs, line ends, backslashes and bytes outside printable ASCII are written as escapes so that
// one entry stays on one line whatever the label holds.
std::string escaped(const char *text)
{
    std::string out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p == '\\') {
            out += "\\\\";
        } else if (*p < 0x20 || *p >= 0x7f) {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", *p);
            out += code;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    bool hex = false;
    const char *path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hex") == 0) {
            hex = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            return tessora_print_version(argv[0]);
        } else if (path == nullptr && argv[i][0] != '-') {
            path = argv[i];
        } else {
            usage();
            return 3;
        }
    }
    if (path == nullptr) {
        usage();
        return 3;
    }

    double *a = nullptr, *b = nullptr, *x = nullptr;
    int32_t rows = 0, parameters = 0, environment = 0, history = 0;
    const int32_t result = Read_NMR_XLS_ABX(path, &a, &b, &x, &rows, &parameters, &environment, &history);
    if (result == SHEETRA_NOT_BIFF2) {
        std::fprintf(stderr,
                     "sheetra-dump: %s: not a BIFF2 worksheet (its first record is not a BIFF2 BOF)\n", path);
        return result;
    }
    if (result != SHEETRA_OK) {
        std::fprintf(
            stderr, "sheetra-dump: %s: cannot be read (missing, unreadable, or ends before its EOF record)\n",
            path);
        return result;
    }

    std::printf("rows\t%" PRId32 "\n", rows);
    for (int32_t r = 0; r < rows; ++r)
        std::printf("%" PRId32 "\t%s\t%s\t%s\n", r, number_text(a[r], hex).c_str(),
                    number_text(b[r], hex).c_str(), number_text(x[r], hex).c_str());

    char name[SHEETRA_TEXT_BUFFER], value[SHEETRA_TEXT_BUFFER];
    std::printf("parameters\t%" PRId32 "\n", parameters);
    for (int32_t r = 0; r < parameters; ++r) {
        Get_NMR_XLS_Par(r, name, value);
        std::printf("%" PRId32 "\t%s\t%s\n", r, escaped(name).c_str(), escaped(value).c_str());
    }
    std::printf("environment\t%" PRId32 "\n", environment);
    for (int32_t r = 0; r < environment; ++r) {
        Get_NMR_XLS_Env(r, name, value);
        std::printf("%" PRId32 "\t%s\t%s\n", r, escaped(name).c_str(), escaped(value).c_str());
    }
    std::printf("history\t%" PRId32 "\n", history);
    for (int32_t r = 0; r < history; ++r) {
        Get_NMR_XLS_Hist(r, name);
        std::printf("%" PRId32 "\t%s\n", r, escaped(name).c_str());
    }
    return 0;
}
