// sheetra_bench [REPEATS]: writes the largest data worksheet the reader takes in (65536 rows of
// three number columns, the full parameter table of 513 rows, environment and history of 257 rows
// each, every label 255 characters long) and times Read_NMR_XLS_ABX on it against the baseline
// of reading the same file sequentially into memory. Prints both times per read (in
// milliseconds, the median of the repeats, the two interleaved), their ratio, and a BENCH line.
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
#include "sheetra.h"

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

// The baseline: open, read the whole file sequentially into memory, close.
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

double median_ms(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;
    char dir[] = "/tmp/sheetra-bench.XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const std::string path = std::string(dir) + "/large.xls";
    large_worksheet().save(path);

    std::vector<unsigned char> memory;
    std::vector<double> plain, sheetra;
    double *a, *b, *x;
    int32_t rows = 0, parameters, environment, history;
    volatile double sink = 0;
    for (int i = 0; i < repeats + 1; ++i) {  // the first round warms the page cache
        auto t0 = Clock::now();
        const size_t bytes = plain_read(path.c_str(), memory);
        auto t1 = Clock::now();
        if (Read_NMR_XLS_ABX(path.c_str(), &a, &b, &x, &rows, &parameters, &environment, &history) !=
            SHEETRA_OK)
            return 1;
        auto t2 = Clock::now();
        sink = sink + memory[bytes - 1] + a[rows - 1];
        if (i == 0) continue;
        plain.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        sheetra.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double plain_ms = median_ms(plain), sheetra_ms = median_ms(sheetra);
    const double megabytes = std::filesystem::file_size(path) / 1e6;
    if (rows != 65536 || parameters != SHEETRA_PARAMETER_ROWS || environment != SHEETRA_ENVIRONMENT_ROWS ||
        history != SHEETRA_HISTORY_ROWS) {
        std::fprintf(stderr, "worksheet read back as %d rows, %d parameters, %d environment, %d history\n",
                     rows, parameters, environment, history);
        return 1;
    }
    std::printf(
        "worksheet: %d rows, %d parameters, %d environment, %d history, %.1f MB; median of %d reads\n", rows,
        parameters, environment, history, megabytes, repeats);
    std::printf("plain sequential read into memory: %8.3f ms per read\n", plain_ms);
    std::printf("Read_NMR_XLS_ABX:                  %8.3f ms per read\n", sheetra_ms);
    std::printf("ratio Read_NMR_XLS_ABX / plain read: %.2f\n", sheetra_ms / plain_ms);
    std::printf(
        "BENCH\tSheetra\tread %d rows, full tables (%.1f MB)\t%.3f\t%.3f\tms\t%.2f\tplain read of the file\n",
        rows, megabytes, sheetra_ms, plain_ms, sheetra_ms / plain_ms);
    std::filesystem::remove_all(dir);
    return 0;
}
