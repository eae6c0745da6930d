// The table memory and appending to it.
#include "table_memory.h"

#include <cstring>

uint32_t seq_table[binfile::kTableMemoryWords];

namespace {
// Words appended so far, and the index where the next append starts.
int table_count = 0;
}

void table_reset()
{
    table_count = 0;
}

int table_append(const uint32_t *words, int count)
{
    // Comparing with the room left cannot overflow; a negative or oversized count returns -1 and
    // appends nothing.
    if (count < 0 || count > binfile::kTableMemoryWords - table_count) return -1;
    const int start = table_count;
    if (count > 0) memcpy(&seq_table[start], words, sizeof(uint32_t) * static_cast<size_t>(count));
    table_count += count;
    return start;
}

int table_size()
{
    return table_count;
}
