/* Table memory: the gradient and shaped-pulse samples that follow the image in the program
 * file, up to 524288 32-bit words, filled from index 0 upwards.
 */
#ifndef SEQLIB_TABLE_MEMORY_H
#define SEQLIB_TABLE_MEMORY_H

#include "binfile/layout.h"

#include <cstdint>

extern uint32_t seq_table[binfile::kTableMemoryWords];

void table_reset();

// Appends count words and returns the index of the first, or -1 (nothing appended) when they do
// not fit into what is left of the table memory.
int table_append(const uint32_t *words, int count);

// Words held.
int table_size();

#endif
