/* libFuzzer target: any bytes given to seqdump's reader either load as a compiled program, whose
 * reports are then written, or are refused with a FormatError; nothing else may happen. The pass
 * of the scan loop (the --pass option) is 1 to 4, taken from the last byte, so that phase lists
 * and registers carried from pass to pass are run too. */
#include "binfile/errors.h"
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
        const int pass = size > 0 ? 1 + data[size - 1] % 4 : 1;
        const seqdump::ProgramDump dump = seqdump::dump_program({data, size}, "fuzz.bin", pass);
        std::ostringstream out;
        seqdump::print_header(out, dump);
        seqdump::print_events(out, dump);
        seqdump::print_scan(out, dump);
        seqdump::print_json(out, dump);
        seqdump::write_svg(out, dump);
    } catch (const binfile::Error &) {
    }
    return 0;
}
