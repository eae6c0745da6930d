// sheetra-write-samples DIR: writes the sample data worksheets that the cross-check against
// the independent reader (xlrd) and the stored dump outputs use. Each file shows one side of a
// real data set: a typical acquisition, awkward labels, sparse and unordered cells, an empty
// worksheet and a long one.
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>

#include "biff2_writer.h"

using sheetra_test::Biff2Writer;

namespace {

// A T2 decay as the host stores it: time in column X, real and imaginary parts in A and B,
// among the formatting records a spreadsheet program writes.
Biff2Writer dataset()
{
    Biff2Writer w;
    w.bof();
    w.record(0x0000, {0, 0, 200, 0, 0, 0, 10, 0});  // DIMENSIONS
    w.record(0x0024, {0, 2, 0x00, 0x10});           // COLWIDTH
    for (uint16_t r = 0; r < 200; ++r) {
        const double t = 100.0 * r;  // microseconds
        w.number(r, 2, t);
        w.number(r, 0, 1000.0 * std::exp(-t / 5000.0) * std::cos(t / 700.0));
        w.number(r, 1, 1000.0 * std::exp(-t / 5000.0) * std::sin(t / 700.0));
    }
    w.integer(200, 0, 65535);
    w.integer(200, 1, 0);
    w.integer(200, 2, 12345);
    const char *parameters[][2] = {{"Sequence", "cpmg"}, {"NS", "16"}, {"P90", "4.5"}, {"RD", "2000"},
                                   {"SF", "19.65"},      {"RG", "40"}, {"TE", "100"},  {"NECH", "200"}};
    for (uint16_t r = 0; r < 8; ++r) {
        w.label(r, 3, parameters[r][0]);
        w.label(r, 4, parameters[r][1]);
    }
    w.label(0, 6, "Sample");
    w.label(0, 7, "water, doped");
    w.label(1, 6, "Temperature");
    w.label(1, 7, "25.0 C");
    w.label(0, 9, "2019-03-02 10:14 acquired");
    w.label(1, 9, "2019-03-02 10:20 phase corrected");
    w.eof();
    return w;
}

// Labels at the edges of what a label holds: 255 characters, 8-bit bytes, tabs, backslashes,
// an empty label, and a number bit pattern the independent reader must pass through unchanged.
Biff2Writer labels()
{
    Biff2Writer w;
    w.bof();
    std::string longest;
    for (int i = 0; i < 255; ++i) longest += static_cast<char>('A' + i % 26);
    w.label(0, 3, longest);
    w.label(0, 4, longest);
    w.label(1, 3, "Unit\t\\us");
    w.label(1, 4, "\xb5s \xe9t\xe9");
    w.label(2, 3, "Empty");
    w.label(2, 4, "");
    w.label(256, 6, "Last environment row");
    w.label(256, 7, longest);
    w.label(256, 9, longest);
    w.number(0, 0, -0.0);
    w.number(0, 1, std::numeric_limits<double>::infinity());
    w.number(0, 2, -std::numeric_limits<double>::infinity());
    w.number_bits(1, 0, 0x7ff8000000012345ULL);  // quiet NaN with a payload
    w.number(1, 1, std::numeric_limits<double>::denorm_min());
    w.number(1, 2, std::numeric_limits<double>::max());
    w.eof();
    return w;
}

// Cells in no order, gaps in every table, a number in column 5 at row 900, a value row above the
// highest name row, later cells replacing earlier ones, and records after the EOF.
Biff2Writer sparse()
{
    Biff2Writer w;
    w.bof();
    w.label(5, 3, "D1");
    w.label(5, 4, "0.5");
    w.number(900, 5, 3.25);
    w.number(7, 1, 2.5);
    w.number(3, 0, -1.0);
    w.number(3, 0, 1.0);
    w.label(0, 3, "D0");
    w.label(0, 4, "0.1");
    w.label(0, 4, "0.2");
    w.label(9, 4, "value without a name");
    w.label(4, 6, "Probe");
    w.label(4, 7, "10 mm");
    w.label(2, 7, "value without a name");
    w.label(3, 9, "history line three");
    w.integer(12, 2, 7);
    w.record(0x0031, {10, 0, 0, 0, 5, 'A', 'r', 'i', 'a', 'l'});  // FONT
    w.eof();
    w.number(1000, 0, 99.0);
    w.label(20, 3, "after EOF");
    return w;
}

Biff2Writer empty()
{
    Biff2Writer w;
    w.bof();
    w.eof();
    return w;
}

// The longest data set the independent reader accepts (it limits BIFF2 to 16384 rows).
Biff2Writer long_dataset()
{
    Biff2Writer w;
    w.bof();
    for (uint16_t r = 0; r < 16384; ++r) {
        w.number(r, 0, r * 0.001);
        w.integer(r, 1, static_cast<uint16_t>(r * 4));
        w.number(r, 2, 1.0 / (r + 1));
    }
    w.label(0, 3, "TD");
    w.label(0, 4, "16384");
    w.eof();
    return w;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: sheetra-write-samples DIR\n", stderr);
        return 2;
    }
    const std::string dir = argv[1];
    try {
        dataset().save(dir + "/dataset.xls");
        labels().save(dir + "/labels.xls");
        sparse().save(dir + "/sparse.xls");
        empty().save(dir + "/empty.xls");
        long_dataset().save(dir + "/long.xls");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sheetra-write-samples: %s\n", e.what());
        return 1;
    }
    return 0;
}
