/* Loading a compiled program into everything the reports show. */
#include "seqdump/program_dump.h"

#include "binfile/program.h"

namespace seqdump {

namespace {

// Moves the loaded parts into the dump first and records the scan from the dump's own members,
// because `program` is left moved-from after these lines.
ProgramDump complete(binfile::Program program, const std::string &name, int pass)
{
    ProgramDump dump;
    dump.name = name;
    dump.file = std::move(program.file);
    dump.table = std::move(program.table);
    dump.header = std::move(program.header);
    dump.scan = record_scan_timeline(dump.file, dump.table, dump.header, pass);
    return dump;
}

}  // namespace

ProgramDump dump_program(std::span<const uint8_t> bytes, const std::string &name, int pass)
{
    // The caller's name labels an in-memory program, while dump_program_file below labels the dump
    // with the path it read.
    return complete(binfile::load_program(bytes), name, pass);
}

ProgramDump dump_program_file(const std::string &path, int pass)
{
    return complete(binfile::read_program(path), path, pass);
}

}  // namespace seqdump
