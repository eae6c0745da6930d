/* The compiled program file that the host loads into the pulse programmer.
 *
 * Name: the parameter file's path cut at its last dot, with ".bin" appended (x.par gives x.bin
 * beside it; a path without a dot gets ".bin" appended).
 * Layout (every size, word and tag named in binfile/layout.h):
 *   1. the image: 4096 little-endian 32-bit words (16384 bytes), see image.h;
 *   2. when the table memory holds words: blocks of 2048 words (8192 bytes) for the start
 *      indexes i = 0, 2046, 4092, ... below the word count, each {3, i, table words i to
 *      i + 2045, zero beyond the count}.
 * The file is written beside its final name and renamed into place, so a run that fails to write
 * it (error 27) leaves any older file untouched. After writing, errors 19, 20, 21 report a
 * frequency, RF amplitude or gain that was never set.
 */
#ifndef SEQLIB_PROGRAM_FILE_H
#define SEQLIB_PROGRAM_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int HEADER_OVERRIDES = 64;

struct HeaderOverride {
    int word;  // -1: empty slot
    uint32_t value;
};

extern HeaderOverride seq_header_overrides[HEADER_OVERRIDES];

void program_file_reset();

// Stores {word, value} in the first empty slot; returns the slot, or 64 when all are taken.
// seq_end applies the slots in order after filling the header (words outside the image ignored).
int set_header_word(int word, uint32_t value);

// The program file's path for a parameter path (see above) into out[size]; false when it does not
// fit or the parameter path is empty.
bool program_file_path(const char *param_path, char *out, size_t size);

// Fills the header words of the finished program (seq_end, after the epilogue events).
void fill_program_header();

// Writes the table memory blocks to an open file; false on a write error.
bool write_table_blocks(FILE *file);

// Fills the header, writes the image and the table blocks beside the final name and renames the
// file into place (error 27 on failure), then checks the required settings (errors 19 to 21).
// A dwell time that is not finite and above 0 (the filter's SW) is error 5, before anything is
// written.
void write_program_file();

#endif
