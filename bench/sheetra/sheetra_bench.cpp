// sheetra_bench [TURNS]: writes the largest data worksheet the reader takes in (65536 rows of
// three number columns, the full parameter table of 513 rows, environment and history of 257 rows
// each, every label 255 characters long) and times Read_NMR_XLS_ABX on it against two floors in
// the same process: the whole file read into memory already touched, in one read call, and the
// file read in 64 KB pieces into memory already allocated. The three take turns, the order
// rotating every turn so that none always runs on the cache another left. Each turn gives one
// ratio against each floor (all measured within milliseconds); the result is the median ratio
// with its range and middle half over all turns, and the median times of each side, in
// milliseconds per read. Prints the details and one BENCH line per floor.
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

// The first floor: open, one read of the whole file into memory already touched, close.
size_t whole_read(const char *path, std::vector<unsigned char> &memory)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0) std::abort();
    const ssize_t n = read(fd, memory.data(), memory.size());
    if (n <= 0) std::abort();
    close(fd);
    return static_cast<size_t>(n);
}

// The second floor: open, read the whole file sequentially in 64 KB pieces into memory, close.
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
    // Room for the whole file and one byte more, every page touched before the first turn.
    std::vector<unsigned char> whole_memory(std::filesystem::file_size(path) + 1, 1);
    std::vector<double> whole_ms, plain_ms, sheetra_ms, whole_ratios, plain_ratios;
    double *a, *b, *x;
    int32_t rows = 0, parameters = 0, environment = 0, history = 0;
    volatile double sink = 0;
    const auto time_whole = [&] {
        const auto start = Clock::now();
        const size_t bytes = whole_read(path.c_str(), whole_memory);
        const auto stop = Clock::now();
        sink = sink + whole_memory[bytes - 1];
        return ms_between(start, stop);
    };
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
        double times[3];  // reader, whole read, pieces
        const int first = (turn + 3) % 3;
        for (int k = 0; k < 3; ++k) {
            const int side = (first + k) % 3;
            times[side] = side == 0 ? time_sheetra() : side == 1 ? time_whole() : time_plain();
        }
        if (turn < 0) continue;
        sheetra_ms.push_back(times[0]);
        whole_ms.push_back(times[1]);
        plain_ms.push_back(times[2]);
        whole_ratios.push_back(times[0] / times[1]);
        plain_ratios.push_back(times[0] / times[2]);
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove_all(dir);
    if (rows != 65536 || parameters != SHEETRA_PARAMETER_ROWS || environment != SHEETRA_ENVIRONMENT_ROWS ||
        history != SHEETRA_HISTORY_ROWS) {
        std::fprintf(stderr, "worksheet read back as %d rows, %d parameters, %d environment, %d history\n",
                     rows, parameters, environment, history);
        return 1;
    }

    const Spread whole = spread_of(whole_ms), plain = spread_of(plain_ms), sheetra = spread_of(sheetra_ms);
    const Spread whole_ratio = spread_of(whole_ratios), plain_ratio = spread_of(plain_ratios);
    std::printf("worksheet: %d rows, %d parameters, %d environment, %d history, %.1f MB; %d turns\n", rows,
                parameters, environment, history, megabytes, turns);
    std::printf("%-40s %8s %8s %8s %8s %8s\n", "per read, ms", "median", "lowest", "quart. 1", "quart. 3",
                "highest");
    for (const auto &[name, s] : {std::pair{"whole file in one read, memory touched", whole},
                                  std::pair{"read in 64 KB pieces into memory", plain},
                                  std::pair{"Read_NMR_XLS_ABX", sheetra}})
        std::printf("%-40s %8.3f %8.3f %8.3f %8.3f %8.3f\n", name, s.median, s.low, s.lower_quartile,
                    s.upper_quartile, s.high);
    for (const auto &[name, s] : {std::pair{"ratio to the whole read, each turn", whole_ratio},
                                  std::pair{"ratio to the 64 KB pieces, each turn", plain_ratio}})
        std::printf("%-40s %8.2f %8.2f %8.2f %8.2f %8.2f\n", name, s.median, s.low, s.lower_quartile,
                    s.upper_quartile, s.high);
    const struct {
        const char *what;
        Spread time, ratio;
    } lines[] = {{"the whole file in one read into memory already touched", whole, whole_ratio},
                 {"the file read in 64 KB pieces", plain, plain_ratio}};
    for (const auto &line : lines)
        std::printf(
            "BENCH\tSheetra\tread %d rows, full tables (%.1f MB)\t%.3f\t%.3f\tms\t%.2f (IQR %.2f-%.2f, %d "
            "runs)\t%s, same process, in turns; range %.2f-%.2f\n",
            rows, megabytes, sheetra.median, line.time.median, line.ratio.median, line.ratio.lower_quartile,
            line.ratio.upper_quartile, turns, line.what, line.ratio.low, line.ratio.high);
    return 0;
}
