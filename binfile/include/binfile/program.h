/* A compiled program read and checked whole: the file, its event table and its header, which is
 * what the scan machine runs and every report reads. */
#ifndef BINFILE_PROGRAM_H
#define BINFILE_PROGRAM_H

#include "binfile/compiled_file.h"
#include "binfile/event_table.h"
#include "binfile/file_words.h"
#include "binfile/header.h"

#include <cstdint>
#include <span>
#include <string>

namespace binfile {

struct Program {
    CompiledFile file;
    EventTable table;
    Header header;
};

// Each throws FormatError with a one-line text.
Program load_program(CompiledFile file);
Program load_program(std::span<const uint8_t> bytes);
Program load_program(const FileWords &words);
Program read_program(const std::string &path);

}  // namespace binfile

#endif
