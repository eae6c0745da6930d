// The library's static tables: three number columns and the parameter, environment and history
// texts, all living as long as the library is loaded. Entry r holds worksheet row r.
#pragma once

#include <cstdint>

#include "sheetra/sheetra.h"

namespace sheetra {

// An owned 8-bit text of 0 to 255 characters, kept without conversion (a zero byte included).
struct Text {
    uint8_t length;
    char chars[255];
};

struct ParameterRec {
    Text Name;
    Text Value;
};

struct EnvironmentRec {
    Text Name;
    Text Value;
};

extern double ColumnA[SHEETRA_COLUMN_ROWS];
extern double ColumnB[SHEETRA_COLUMN_ROWS];
extern double ColumnX[SHEETRA_COLUMN_ROWS];

extern ParameterRec ParameterTable[SHEETRA_PARAMETER_ROWS];
extern EnvironmentRec EnvironmentTable[SHEETRA_ENVIRONMENT_ROWS];
extern Text HistoryTable[SHEETRA_HISTORY_ROWS];

// Makes every entry of the three text tables the empty text; the number columns are untouched.
void clear_text_tables();

// Writes the text's characters and one zero byte (length + 1 bytes) to buffer; a null buffer is
// left alone.
void copy_text(const Text &text, char *buffer);

// Writes the empty text (one zero byte) to buffer unless it is null.
void copy_empty(char *buffer);

}  // namespace sheetra
