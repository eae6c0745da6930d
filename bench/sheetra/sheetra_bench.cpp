// sheetra_bench [TURNS]: writes the largest data worksheet the reader takes in (65536 rows of
// three number columns, the full parameter table of 513 rows, environment and history of 257 rows
// each, every label 255 characters long) and times Read_NMR_XLS_ABX on it against the floor: a
// plain sequential read of the same file into memory, in the same process. The two take turns,
// the order swapping every turn so that neither always runs on the cache the other left. Each
// turn gives one ratio (reader / plain read, both measured seconds apart at most); the result is
// the median ratio with its range and middle half over all turns, and the median times of each
// side, in milliseconds per read. Prints the details and one BENCH line.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "biff2_writer.h"
#include "sheetra/sheetra.h"

namespace {

using Clock = std::chrono::steady_clock;

sheetra_test::Biff2Writer large_worksheet()
{
    sheetra_test::Biff2Writer w;
    w.bof();
    for (uint32_t r = 0; r < 65536; ++r) {
        const auto row = static_cast<uint16_t>(r);
        w.number(row, 2, r * 2.5);
        w.number(row, 0, 1000.0 / (1.0 + r));
        w.number(row, 1, -500.0 / (1.0 + r));
    }
    // Labels of the longest length a cell holds.
    const auto longest = [](std::string text) { return text.append(255 - text.size(), '.'); };
    for (uint16_t r = 0; r < SHEETRA_PARAMETER_ROWS; ++r)
        w.label(r, 3, longest("PARAM" + std::to_string(r))).label(r, 4, longest(std::to_string(r * 3.25)));
    for (uint16_t r = 0; r < SHEETRA_ENVIRONMENT_ROWS; ++r)
        w.label(r, 6, longest("ENV" + std::to_string(r))).label(r, 7, longest("value"));
    for (uint16_t r = 0; r < SHEETRA_HISTORY_ROWS; ++r)
        w.label(r, 9, longest("history line " + std::to_string(r)));
    w.eof();
    return w;
}

// The floor: open, read the whole file sequentially into memory, close.
size_t plain_read(const char *path, std::vector<unsigned char> &memory)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0) std::abort();
    size_t total = 0;
    for (;;) {
        if (memory.size() - total < 65536) memory.resize(memory.size() * 2 + 65536);
        ssize_t n = read(fd, memory.data() + total, 65536);
        if (n < 0) std::abort();
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    close(fd);
    return total;
}

// Median, range and middle half (the quartiles) of a sample.
struct Spread {
    double median, low, high, lower_quartile, upper_quartile;
};

Spread spread_of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double fraction) {
        return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
    };
    return {at(0.5), values.front(), values.back(), at(0.25), at(0.75)};
}

double ms_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char **argv)
{
    const int turns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 201;
    char dir[] = "/tmp/sheetra-bench.XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const std::string path = std::string(dir) + "/large.xls";
    large_worksheet().save(path);

    std::vector<unsigned char> memory;
    std::vector<double> plain_ms, sheetra_ms, ratios;
    double *a, *b, *x;
    int32_t rows = 0, parameters = 0, environment = 0, history = 0;
    volatile double sink = 0;
    const auto time_plain = [&] {
        const auto start = Clock::now();
        const size_t bytes = plain_read(path.c_str(), memory);
        const auto stop = Clock::now();
        sink = sink + memory[bytes - 1];
        return ms_between(start, stop);
    };
    const auto time_sheetra = [&] {
        const auto start = Clock::now();
        const int32_t result =
            Read_NMR_XLS_ABX(path.c_str(), &a, &b, &x, &rows, &parameters, &environment, &history);
        const auto stop = Clock::now();
        if (result != SHEETRA_OK) {
            std::fprintf(stderr, "Read_NMR_XLS_ABX gave %d\n", result);
            std::exit(1);
        }
        sink = sink + a[rows - 1];
        return ms_between(start, stop);
    };
    for (int turn = -1; turn < turns; ++turn) {  // turn -1 warms the page cache and the tables
        double plain, sheetra;
        if (turn % 2 == 0) {
            plain = time_plain();
            sheetra = time_sheetra();
        } else {
            sheetra = time_sheetra();
            plain = time_plain();
        }
        if (turn < 0) continue;
        plain_ms.push_back(plain);
        sheetra_ms.push_back(sheetra);
        ratios.push_back(sheetra / plain);
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove_all(dir);
    if (rows != 65536 || parameters != SHEETRA_PARAMETER_ROWS || environment != SHEETRA_ENVIRONMENT_ROWS ||
        history != SHEETRA_HISTORY_ROWS) {
        std::fprintf(stderr, "worksheet read back as %d rows, %d parameters, %d environment, %d history\n",
                     rows, parameters, environment, history);
        return 1;
    }

    const Spread plain = spread_of(plain_ms), sheetra = spread_of(sheetra_ms), ratio = spread_of(ratios);
    std::printf("worksheet: %d rows, %d parameters, %d environment, %d history, %.1f MB; %d turns\n", rows,
                parameters, environment, history, megabytes, turns);
    std::printf("%-36s %8s %8s %8s %8s %8s\n", "per read, ms", "median", "lowest", "quart. 1", "quart. 3",
                "highest");
    for (const auto &[name, s] :
         {std::pair{"plain sequential read into memory", plain}, std::pair{"Read_NMR_XLS_ABX", sheetra}})
        std::printf("%-36s %8.3f %8.3f %8.3f %8.3f %8.3f\n", name, s.median, s.low, s.lower_quartile,
                    s.upper_quartile, s.high);
    std::printf("%-36s %8.2f %8.2f %8.2f %8.2f %8.2f\n", "ratio in each turn", ratio.median, ratio.low,
                ratio.lower_quartile, ratio.upper_quartile, ratio.high);
    std::printf(
        "BENCH\tSheetra\tread %d rows, full tables (%.1f MB)\t%.3f\t%.3f\tms\t%.2f\tplain read of the "
        "file, same process, in turns; median ratio of %d turns, range %.2f-%.2f, middle half "
        "%.2f-%.2f\n",
        rows, megabytes, sheetra.median, plain.median, ratio.median, turns, ratio.low, ratio.high,
        ratio.lower_quartile, ratio.upper_quartile);
    return 0;
}
