/* Loading a compiled program into everything the reports show. */
#include "program_dump.h"

namespace seqdump {

namespace {

ProgramDump complete(ProgramFile file, const std::string &name, int pass)
{
    ProgramDump dump;
    dump.name = name;
    dump.file = std::move(file);
    dump.table = read_event_table(dump.file);
    dump.header = decode_header(dump.file, dump.table);
    dump.scan = run_scan(dump.file, dump.table, dump.header, pass);
    return dump;
}

}  // namespace

ProgramDump dump_program(std::span<const uint8_t> bytes, const std::string &name, int pass)
{
    return complete(parse_program_file(bytes), name, pass);
}

ProgramDump dump_program_file(const std::string &path, int pass)
{
    return complete(read_program_file(path), path, pass);
}

}  // namespace seqdump
