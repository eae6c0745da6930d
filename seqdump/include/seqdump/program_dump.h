/* Everything seqdump knows about one compiled program: the file, its event table, its header and
 * the timeline of one pass of its scan loop. Loading checks the whole file first, so the reports
 * never meet a broken one. */
#ifndef SEQDUMP_PROGRAM_DUMP_H
#define SEQDUMP_PROGRAM_DUMP_H

#include "binfile/compiled_file.h"
#include "binfile/event_table.h"
#include "binfile/header.h"
#include "seqdump/scan_timeline.h"

#include <cstdint>
#include <span>
#include <string>

namespace seqdump {

struct ProgramDump {
    std::string name;  // the file name as given
    binfile::CompiledFile file;
    binfile::EventTable table;
    binfile::Header header;
    ScanTimeline scan;
};

// Both throw binfile::FormatError or binfile::RunLimitError with a one-line text; `pass` chooses
// which pass of the scan loop the timeline shows.
ProgramDump dump_program(std::span<const uint8_t> bytes, const std::string &name, int pass = 1);
ProgramDump dump_program_file(const std::string &path, int pass = 1);

}  // namespace seqdump

#endif
