// Storage of the static tables and the two operations every export shares on them.
#include "sheetra_tables.h"

#include <cstring>

namespace sheetra {

// Static storage starts zeroed, so each column reads 0.0 until a number cell writes its row, and
// no read clears these arrays.
double ColumnA[SHEETRA_COLUMN_ROWS];
double ColumnB[SHEETRA_COLUMN_ROWS];
double ColumnX[SHEETRA_COLUMN_ROWS];

ParameterRec ParameterTable[SHEETRA_PARAMETER_ROWS];
EnvironmentRec EnvironmentTable[SHEETRA_ENVIRONMENT_ROWS];
Text HistoryTable[SHEETRA_HISTORY_ROWS];

// Only the lengths are reset; old characters stay, but copy_text writes just length bytes, so none
// reach a caller.
void clear_text_tables()
{
    for (ParameterRec &entry : ParameterTable) {
        entry.Name.length = 0;
        entry.Value.length = 0;
    }
    for (EnvironmentRec &entry : EnvironmentTable) {
        entry.Name.length = 0;
        entry.Value.length = 0;
    }
    for (Text &line : HistoryTable) line.length = 0;
}

void copy_text(const Text &text, char *buffer)
{
    if (buffer == nullptr) return;
    // A length of at most 255 plus the zero byte means a 256-byte buffer holds any text.
    std::memcpy(buffer, text.chars, text.length);
    buffer[text.length] = '\0';
}

void copy_empty(char *buffer)
{
    if (buffer != nullptr) buffer[0] = '\0';
}

}  // namespace sheetra
