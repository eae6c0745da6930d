/* Which digital-filter file a compiled program was made with. The program holds the filter's
 * words (decimation CIC - 1, DropPoints - 1, FilterControl) and its dwell time, but not the
 * filter's name or its group delay; both come from the file in the installation's filters folder
 * whose values give the same words and dwell time, read by the filter-file reader that the
 * sequence programs use and converted as they convert them.
 */
#ifndef SEQSIM_FILTER_MATCH_H
#define SEQSIM_FILTER_MATCH_H

#include <cstdint>
#include <string>
#include <vector>

namespace seqsim {

// The receiver's filter words as a compiled program holds them.
struct FilterWords {
    uint32_t decimation = 0;      // CIC - 1 (word 26); on hardware type 2 of 2 CIC / 5
    uint32_t drop_points = 0;     // DropPoints - 1 (word 25)
    uint32_t filter_control = 0;  // word 84
    double dwell_us = 0.0;
    int hardware_type = 4;
};

struct FilterMatch {
    bool found = false;
    std::string name;                   // the file's name as it lies in the folder
    double group_delay_us = 0.0;        // its "GroupDelay"; 0 when none is found
    std::vector<std::string> matching;  // every file that matches, in name order
};

// Looks through the filters folder of the installation; files that cannot be read are passed
// over. When several match, the first in name order is taken.
FilterMatch find_filter(const FilterWords &words);

}  // namespace seqsim

#endif
