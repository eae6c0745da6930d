/* Reading a compiled program whole. */
#include "binfile/program.h"

namespace binfile {

// Takes the file by move and keeps it in the Program. The event table is read before the header
// because decode_header needs it.
Program load_program(CompiledFile file)
{
    Program program;
    program.file = std::move(file);
    program.table = read_event_table(program.file);
    program.header = decode_header(program.file, program.table);
    return program;
}

// Each overload first makes a CompiledFile from its input, then takes the same three steps.
Program load_program(std::span<const uint8_t> bytes)
{
    return load_program(parse_compiled_file(bytes));
}

Program load_program(const FileWords &words)
{
    return load_program(check_compiled_file(words));
}

Program read_program(const std::string &path)
{
    return load_program(read_compiled_file(path));
}

}  // namespace binfile
