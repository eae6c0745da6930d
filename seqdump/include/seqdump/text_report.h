/* The console report of a compiled program: header, event table and scan timeline as text. */
#ifndef SEQDUMP_TEXT_REPORT_H
#define SEQDUMP_TEXT_REPORT_H

#include "seqdump/program_dump.h"

#include <ostream>
#include <string>

namespace seqdump {

void print_header(std::ostream &out, const ProgramDump &dump);
void print_events(std::ostream &out, const ProgramDump &dump);
void print_scan(std::ostream &out, const ProgramDump &dump);

// The argument of an event as the listing shows it: hex for masks and transfer words, signed for
// amplitudes, decimal otherwise.
std::string format_argument(const binfile::Event &e);

}  // namespace seqdump

#endif
