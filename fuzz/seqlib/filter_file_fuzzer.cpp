/* Fuzz target for the digital-filter files in "filters": each input is a filter file read by the
 * name the parameter file would give, then used for an acquisition (dwell, acquisition time and
 * lead, the filter's header words). The first line of the input is also tried as a filter name:
 * a name may find a file in the filters folder and nowhere else. */
#include "install_path.h"
#include "install_tree.h"
#include "seqlib.h"

#include <cstring>
#include <string>

namespace {

void acquire_with_filter(void *context)
{
    const char *name = static_cast<const char *>(context);
    const char *argv[] = {"filter", nullptr};
    seq_init(1, argv);
    set_data_points(256);
    read_filter(name);
    seq_begin(1);
    acquire(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    seqfuzz::write_install_file("filters/Fuzz100kHz", data, size);
    char name[] = "FUZZ100KHZ";
    seqfuzz::guarded_run(acquire_with_filter, name);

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
        seqfuzz::guarded_run(acquire_with_filter, first.data());
    }
    return 0;
}
