// Finding the filter file whose values give a program's filter words (filter_match.h).
#include "seqsim/filter_match.h"

#include "filterfile/filter_file.h"
#include "install/install_path.h"

#include "binfile/layout.h"

#include <algorithm>
#include <cmath>
#include <dirent.h>

namespace seqsim {
namespace {

// The filter words and spectral width that the file gives a program, as the sequence library sets
// them: a key the file lacks leaves the word at its start-up value.
struct FilterValuesForWords {
    uint32_t decimation = binfile::value::kDecimationAtStart;
    uint32_t drop_points = binfile::value::kDropPointsAtStart;
    uint32_t filter_control = binfile::value::kFilterControlAtStart;
    double sw_hz = FILTER_DEFAULT_SW_HZ;
    double group_delay_us = 0.0;
};

// Fills only the fields whose keys the file has, so a key it lacks leaves the caller's start-up
// value. On hardware type 2 the CIC converts to a different decimation word. Returns false, with
// *out untouched, when the file cannot be read.
bool read_values(const char *name, int hardware_type, FilterValuesForWords *out)
{
    FilterValues file;
    if (!filter_file_read(name, &file)) return false;
    if (file.has_cic)
        out->decimation = filter_decimation_word(file.cic, hardware_type == binfile::value::kHardwareType2);
    if (file.has_filter_control) out->filter_control = filter_control_word(file.filter_control);
    if (file.has_drop_points) out->drop_points = filter_drop_points_word(file.drop_points);
    if (file.has_group_delay) out->group_delay_us = file.group_delay_us;
    if (file.has_sw) out->sw_hz = file.sw_hz;
    return true;
}

// Asks for the path of an entry "probe" in "filters" and keeps what lies before its last '/',
// which is the folder itself. Returns "" when no path can be formed, and opendir then finds
// nothing.
std::string filters_folder()
{
    char probe[4096];
    if (tessora_path("filters", "probe", probe, sizeof probe) != 0) return "";
    std::string path = probe;
    return path.substr(0, path.find_last_of('/'));
}

}  // namespace

FilterMatch find_filter(const FilterWords &words)
{
    FilterMatch match;
    const std::string folder = filters_folder();
    std::vector<std::string> names;
    // A folder that cannot be opened leaves no names and so no match. Names starting with '.' are
    // skipped, "." and ".." among them.
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        closedir(dir);
    }
    // Sorting is what makes the first match the one taken, and the matching list come out in name
    // order.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        FilterValuesForWords v;
        if (!read_values(name.c_str(), words.hardware_type, &v)) continue;
        // For example, a width of 100000 Hz gives a dwell of 10 µs.
        const double dwell_us = 1000000.0 / v.sw_hz;
        // The tolerance is relative to the program's dwell: 1e-8 µs at a 10 µs dwell. A dwell of 0
        // asks for exact equality.
        const bool same_dwell = std::fabs(dwell_us - words.dwell_us) <= 1e-9 * std::fabs(words.dwell_us);
        if (v.decimation != words.decimation || v.drop_points != words.drop_points ||
            v.filter_control != words.filter_control || !same_dwell)
            continue;
        // Only the first match gives the name and group delay. A group delay that is not finite is
        // taken as 0.
        if (!match.found) {
            match.found = true;
            match.name = name;
            match.group_delay_us = std::isfinite(v.group_delay_us) ? v.group_delay_us : 0.0;
        }
        match.matching.push_back(name);
    }
    return match;
}

}  // namespace seqsim
