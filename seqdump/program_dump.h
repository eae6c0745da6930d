/* Everything seqdump knows about one compiled program: the file, its event table, its header and
 * one scan run. Loading checks the whole file first, so the reports never meet a broken one. */
#ifndef SEQDUMP_PROGRAM_DUMP_H
#define SEQDUMP_PROGRAM_DUMP_H

#include "event_table.h"
#include "header.h"
#include "program_file.h"
#include "scan_run.h"

#include <cstdint>
#include <span>
#include <string>

namespace seqdump {

struct ProgramDump {
    std::string name;  // the file name as given
    ProgramFile file;
    EventTable table;
    Header header;
    ScanTimeline scan;
};

// Both throw FormatError with a one-line text; `pass` chooses which pass of the scan loop to run.
ProgramDump dump_program(std::span<const uint8_t> bytes, const std::string &name, int pass = 1);
ProgramDump dump_program_file(const std::string &path, int pass = 1);

}  // namespace seqdump

#endif
