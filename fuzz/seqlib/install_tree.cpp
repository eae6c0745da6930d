// The temporary installation tree and the guarded runs of the sequence library's fuzz targets.
#include "install_tree.h"

#include "../common/fast_scratch_folder.h"
#include "binfile/program.h"
#include "binfile/scan_machine.h"
#include "seqlib/seqlib.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace seqfuzz {

namespace fs = std::filesystem;

namespace {

struct LeftRun {
    int code;
};

[[noreturn]] void leave_run(int code)
{
    throw LeftRun{code};
}

std::string make_root()
{
    std::string pattern = fuzzcommon::scratch_folder() + "/tessora-fuzz.XXXXXX";
    char *folder = pattern.data();
    if (mkdtemp(folder) == nullptr) std::abort();
    const fs::path root = folder;
    const fs::path sample = TESSORA_SAMPLE_ROOT;
    for (const char *sub : {"system", "filters", "shapes"}) {
        fs::create_directory(root / sub);
        if (fs::is_directory(sample / sub)) {
            fs::copy(sample / sub, root / sub, fs::copy_options::overwrite_existing);
        }
    }
    fs::create_directory(root / "work");
    setenv("TESSORA_ROOT", folder, 1);
    // The library reports errors and warnings on standard output; thousands of runs a second
    // would drown libFuzzer's own reports (on standard error).
    if (freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    seq_set_error_exit(leave_run);
    return folder;
}

}  // namespace

const std::string &install_root()
{
    static const std::string root = make_root();
    return root;
}

std::string install_file(const std::string &relative)
{
    return install_root() + "/" + relative;
}

void write_install_file(const std::string &relative, const uint8_t *data, size_t size)
{
    std::ofstream out(install_file(relative), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
}

int guarded_run(void (*body)(void *context), void *context)
{
    install_root();
    int code = 0;
    try {
        body(context);
    } catch (const LeftRun &run) {
        code = run.code;
    }
    seq_reset_process();
    return code;
}

void require(bool holds)
{
    if (!holds) __builtin_trap();
}

void require_readable_program(const std::string &path)
{
    try {
        const binfile::Program program = binfile::read_program(path);
        binfile::ScanObserver nobody;
        binfile::ScanMachine(program, 100'000).run(1, nobody);
    } catch (const binfile::RunLimitError &) {
        // A sound program whose pass is longer than this check runs.
    } catch (const binfile::Error &error) {
        fprintf(stderr, "the reader refuses a program the library wrote: %s\n", error.what());
        __builtin_trap();
    }
}

}  // namespace seqfuzz
