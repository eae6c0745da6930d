// Finding the filter file whose values give a program's filter words (filter_match.h).
#include "filter_match.h"

#include "filter_file.h"
#include "install_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>

namespace seqsim {
namespace {

// Start-up values of the words that a filter file without the key leaves.
constexpr uint32_t kDecimationAtStart = 49;
constexpr uint32_t kDropPointsAtStart = 1;
constexpr uint32_t kFilterControlAtStart = 0;
constexpr double kSweepWidthAtStart = 1000000.0;
constexpr int kHardwareSlowClock = 2;

// As the sequence library converts a filter file's integers: the leading decimal integer, held
// to 32 bits.
int64_t integer_value(const char *text)
{
    long long n = std::strtoll(text, nullptr, 10);
    return std::clamp<long long>(n, -2147483648LL, 2147483647LL);
}

struct FilterValues {
    uint32_t decimation = kDecimationAtStart;
    uint32_t drop_points = kDropPointsAtStart;
    uint32_t filter_control = kFilterControlAtStart;
    double sw_hz = kSweepWidthAtStart;
    double group_delay_us = 0.0;
};

bool read_values(const char *name, int hardware_type, FilterValues *out)
{
    FilterFile file;
    if (!filter_file_open(&file, name)) return false;
    const char *key;
    const char *raw;
    while (filter_file_next(&file, &key, &raw)) {
        char value[FILTER_LINE_BYTES];
        const std::size_t length = std::strcspn(raw, "\r");
        std::memcpy(value, raw, length);
        value[length] = '\0';
        if (strcasecmp(key, "CIC") == 0) {
            int64_t cic = integer_value(value);
            if (hardware_type == kHardwareSlowClock) cic = 2 * cic / 5;
            out->decimation = static_cast<uint32_t>(cic - 1);
        } else if (strcasecmp(key, "FilterControl") == 0) {
            out->filter_control = static_cast<uint32_t>(integer_value(value));
        } else if (strcasecmp(key, "DropPoints") == 0) {
            out->drop_points = static_cast<uint32_t>(integer_value(value) - 1);
        } else if (strcasecmp(key, "GroupDelay") == 0) {
            out->group_delay_us = std::strtod(value, nullptr);
        } else if (strcasecmp(key, "SW") == 0) {
            out->sw_hz = std::strtod(value, nullptr);
        }
    }
    filter_file_close(&file);
    return true;
}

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
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        FilterValues v;
        if (!read_values(name.c_str(), words.hardware_type, &v)) continue;
        const double dwell_us = 1000000.0 / v.sw_hz;
        const bool same_dwell = std::fabs(dwell_us - words.dwell_us) <= 1e-9 * std::fabs(words.dwell_us);
        if (v.decimation != words.decimation || v.drop_points != words.drop_points ||
            v.filter_control != words.filter_control || !same_dwell)
            continue;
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
