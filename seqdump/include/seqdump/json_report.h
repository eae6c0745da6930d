/* The whole report of a compiled program as one JSON document, for tests and other tools.
 * Times are given in microseconds ("_us") and in clock ticks ("_ticks"); the scan timeline's
 * "rf_pulses[].centre_us" and "acquisitions[].centre_us" are the points timing relations use. */
#ifndef SEQDUMP_JSON_REPORT_H
#define SEQDUMP_JSON_REPORT_H

#include "seqdump/program_dump.h"

#include <ostream>

namespace seqdump {

void print_json(std::ostream &out, const ProgramDump &dump);

}  // namespace seqdump

#endif
