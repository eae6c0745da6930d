// Fuzz target for the worksheet reader: every input becomes a worksheet file, read through the
// exports; the texts of every entry the counts promise (and of indices outside the tables) are
// copied into buffers of exactly 256 bytes. The sanitizers catch any access outside the tables
// or buffers; the checks below catch results and counts the library never promises.
//
// The library reads a file in 64 KB blocks, which a small input never fills. So an input that
// starts with a whole BOF record is also read a second time with a skipped record of filler
// after its BOF, sized so that the block ends 0 to 63 bytes (the input's last byte chooses) into
// the rest of the input: everything read must come out the same.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../common/fast_scratch_folder.h"
#include "sheetra/sheetra.h"

namespace {

constexpr size_t kBlockBytes = 64 * 1024;

const char *worksheet_path()
{
    static const std::string path = [] {
        std::string pattern = fuzzcommon::scratch_folder() + "/sheetra-fuzz.XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0) std::abort();
        close(fd);
        return pattern;
    }();
    // A file in /dev/shm holds memory until it is removed.
    static const bool removed_at_exit = std::atexit([] { unlink(path.c_str()); }) == 0;
    (void)removed_at_exit;
    return path.c_str();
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

// Everything one read call hands out: result, counts, numbers (as bits) and texts.
std::vector<uint8_t> read_everything(const char *path, bool abx)
{
    double *a = nullptr, *b = nullptr, *x = nullptr;
    int32_t counts[4] = {-1, -1, -1, -1};
    const int32_t result =
        abx ? Read_NMR_XLS_ABX(path, &a, &b, &x, &counts[0], &counts[1], &counts[2], &counts[3])
            : Read_NMR_XLS(path, &a, &b, &counts[0], &counts[1], &counts[2], &counts[3]);
    std::vector<uint8_t> seen;
    const auto keep = [&](const void *p, size_t n) {
        seen.insert(seen.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
    };
    keep(&result, sizeof result);
    keep(counts, sizeof counts);
    if (result != SHEETRA_OK) return seen;
    for (int32_t r = 0; r < counts[0]; ++r) {
        keep(&a[r], sizeof(double));
        keep(&b[r], sizeof(double));
        if (x) keep(&x[r], sizeof(double));
    }
    char name[SHEETRA_TEXT_BUFFER], value[SHEETRA_TEXT_BUFFER];
    const auto keep_text = [&](const char *text) { keep(text, std::strlen(text) + 1); };
    for (int32_t i = 0; i < counts[1]; ++i) {
        Get_NMR_XLS_Par(i, name, value);
        keep_text(name);
        keep_text(value);
    }
    for (int32_t i = 0; i < counts[2]; ++i) {
        Get_NMR_XLS_Env(i, name, value);
        keep_text(name);
        keep_text(value);
    }
    for (int32_t i = 0; i < counts[3]; ++i) {
        Get_NMR_XLS_Hist(i, name);
        keep_text(name);
    }
    return seen;
}

// The input with a skipped record of filler after its BOF record, so that the 64 KB block ends
// shift bytes into the rest; empty when the input holds no whole BIFF2 BOF record.
std::vector<uint8_t> across_a_block_end(const uint8_t *data, size_t size, size_t shift)
{
    if (size < 4 || data[0] != 0x09 || data[1] != 0x00) return {};
    const size_t bof = 4 + static_cast<size_t>(data[2] | (data[3] << 8));
    const size_t filler = kBlockBytes - shift - bof;  // whole record: header and body
    if (bof > size || bof + shift + 4 > kBlockBytes || filler - 4 > 0xffff) return {};
    std::vector<uint8_t> file(data, data + bof);
    const size_t body = filler - 4;
    file.insert(file.end(), {0x24, 0x00, static_cast<uint8_t>(body & 0xff), static_cast<uint8_t>(body >> 8)});
    file.insert(file.end(), body, 0x5a);
    file.insert(file.end(), data + bof, data + size);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *path = worksheet_path();
    write_file(path, data, size);

    double *a = nullptr, *b = nullptr, *x = nullptr;
    int32_t rows = -1, parameters = -1, environment = -1, history = -1;
    // Both read exports, chosen by the input's length so that the corpus covers each.
    const bool abx = size % 2;
    const int32_t result =
        abx ? Read_NMR_XLS_ABX(path, &a, &b, &x, &rows, &parameters, &environment, &history)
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

    // The same records with the end of the first block inside them read the same.
    const std::vector<uint8_t> shifted = across_a_block_end(data, size, size ? data[size - 1] % 64 : 0);
    if (!shifted.empty()) {
        const std::vector<uint8_t> whole = read_everything(path, abx);
        write_file(path, shifted.data(), shifted.size());
        check(read_everything(path, abx) == whole);
    }
    return 0;
}
