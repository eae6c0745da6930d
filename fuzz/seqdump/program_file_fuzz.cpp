/* libFuzzer target: any bytes given to seqdump's reader either load as a compiled program, whose
 * reports are then written, or are refused with a FormatError; nothing else may happen. */
#include "json_report.h"
#include "program_dump.h"
#include "svg_diagram.h"
#include "text_report.h"

#include <cstddef>
#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const seqdump::ProgramDump dump = seqdump::dump_program({data, size}, "fuzz.bin");
        std::ostringstream out;
        seqdump::print_header(out, dump);
        seqdump::print_events(out, dump);
        seqdump::print_scan(out, dump);
        seqdump::print_json(out, dump);
        seqdump::write_svg(out, dump);
    } catch (const seqdump::FormatError &) {
    }
    return 0;
}
