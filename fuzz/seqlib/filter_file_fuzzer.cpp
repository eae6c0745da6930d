/* Fuzz target for the digital-filter files in "filters": each input is a filter file read by the
 * name the parameter file would give, then used for an acquisition (dwell, acquisition time and
 * lead, the filter's header words) in a program that is written and must be read by binfile. The
 * first line of the input is also tried as a filter name: a name may find a file in the filters
 * folder and nowhere else. */
#include "install/install_path.h"
#include "install_tree.h"
#include "seqlib/seqlib.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A program of one acquisition with the filter, written to work/filter.bin.
void acquire_with_filter(void *context)
{
    const char *name = static_cast<const char *>(context);
    static const std::string par = seqfuzz::install_file("work/filter.par");
    const char *argv[] = {"filter", par.c_str(), nullptr};
    seq_init(2, argv);
    set_frequency(20);
    set_rf_amplitude(500);
    set_receiver_gain(50);
    set_data_points(256);
    read_filter(name);
    seq_begin(1);
    acquire(0);
    seq_end(50000, 0);
}

// Runs the program with the filter of that name; a program written must be read by binfile.
void run_with_filter(char *name)
{
    static const std::string program = seqfuzz::install_file("work/filter.bin");
    remove(program.c_str());
    if (seqfuzz::guarded_run(acquire_with_filter, name) == 0) seqfuzz::require_readable_program(program);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    seqfuzz::write_install_file("filters/Fuzz100kHz", data, size);
    char name[] = "FUZZ100KHZ";
    run_with_filter(name);

    // The first line as a name: either refused or a path straight inside the filters folder.
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string first = text.substr(0, text.find('\n')).substr(0, PAR_VALUE_CHARS);
    char path[4096];
    if (tessora_path("filters", first.c_str(), path, sizeof path) == 0) {
        const std::string folder = seqfuzz::install_file("filters/");
        const std::string resolved = path;
        seqfuzz::require(resolved.compare(0, folder.size(), folder) == 0);
        const std::string leaf = resolved.substr(folder.size());
        seqfuzz::require(!leaf.empty() && leaf != "." && leaf != ".." && leaf.find('/') == std::string::npos);
        run_with_filter(first.data());
    }
    return 0;
}
