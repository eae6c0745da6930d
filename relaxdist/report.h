// What relaxdist prints of an inversion (text for people, JSON for programs) and the
// distribution file that --out writes.
#ifndef RELAXDIST_REPORT_H
#define RELAXDIST_REPORT_H

#include <string>

#include "inversion.h"
#include "report/json_writer.h"

namespace relaxdist {

std::string report_text(const std::string &file, const Inversion &inv);
// One object: the file's name, then the numbers under their names.
void report_json(report::JsonWriter &json, const std::string &file, const Inversion &inv);

// A distribution: "value amplitude" per bin (and the band's low and high with realisations). A
// map: its first line the second dimension's grid, then one line per first-dimension grid value,
// that value first, then the amplitudes (the layout of the map files read).
std::string distribution_text(const Inversion &inv);

}  // namespace relaxdist

#endif
