// Fuzz target for the worksheet reader: every input becomes a worksheet file, read through the
// exports; the texts of every entry the counts promise (and of indices outside the tables) are
// copied into buffers of exactly 256 bytes. The sanitizers catch any access outside the tables
// or buffers; the checks below catch results and counts the library never promises.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sheetra.h"

namespace {

const char *worksheet_path()
{
    static char path[] = "/tmp/sheetra-fuzz.XXXXXX";
    static bool made = false;
    if (!made) {
        int fd = mkstemp(path);
        if (fd < 0) std::abort();
        close(fd);
        made = true;
    }
    return path;
}

void write_file(const char *path, const uint8_t *data, size_t size)
{
    int fd = open(path, O_WRONLY | O_TRUNC);
    if (fd < 0) std::abort();
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0) std::abort();
        data += n;
        size -= static_cast<size_t>(n);
    }
    close(fd);
}

void check(bool holds)
{
    if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = worksheet_path();
    write_file(path, data, size);

    double *a = nullptr, *b = nullptr, *x = nullptr;
    int32_t rows = -1, parameters = -1, environment = -1, history = -1;
    // Both read exports, chosen by the input's length so that the corpus covers each.
    const int32_t result =
        size % 2 ? Read_NMR_XLS_ABX(path, &a, &b, &x, &rows, &parameters, &environment, &history)
                 : Read_NMR_XLS(path, &a, &b, &rows, &parameters, &environment, &history);
    check(result == SHEETRA_OK || result == SHEETRA_NOT_BIFF2 || result == SHEETRA_UNREADABLE);
    if (result != SHEETRA_OK) {
        check(rows == 0 && parameters == 0 && environment == 0 && history == 0);
        check(a == nullptr && b == nullptr && x == nullptr);
    } else {
        check(rows >= 0 && rows <= 65536);
        check(parameters >= 0 && parameters <= SHEETRA_PARAMETER_ROWS);
        check(environment >= 0 && environment <= SHEETRA_ENVIRONMENT_ROWS);
        check(history >= 0 && history <= SHEETRA_HISTORY_ROWS);
        check(a != nullptr && b != nullptr);
        volatile double sum = 0;
        for (int32_t r = 0; r < rows; ++r) sum = sum + a[r] + b[r] + (x ? x[r] : 0.0);
    }

    auto name = std::make_unique<char[]>(SHEETRA_TEXT_BUFFER);
    auto value = std::make_unique<char[]>(SHEETRA_TEXT_BUFFER);
    for (int32_t i = 0; i < parameters; ++i) {
        Get_NMR_XLS_Par(i, name.get(), value.get());
        check(std::strlen(name.get()) < SHEETRA_TEXT_BUFFER &&
              std::strlen(value.get()) < SHEETRA_TEXT_BUFFER);
    }
    for (int32_t i = 0; i < environment; ++i) Get_NMR_XLS_Env(i, name.get(), value.get());
    for (int32_t i = 0; i < history; ++i) Get_NMR_XLS_Hist(i, name.get());

    // An index taken from the input, often outside every table.
    if (size >= 4) {
        int32_t index;
        std::memcpy(&index, data + size - 4, sizeof index);
        Get_NMR_XLS_Par(index, name.get(), value.get());
        Get_NMR_XLS_Env(index, name.get(), value.get());
        Get_NMR_XLS_Hist(index, name.get());
    }
    return 0;
}
