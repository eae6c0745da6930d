// The three Get exports: copy one entry of a text table into the caller's buffers. An index
// outside the table yields empty texts, so no memory beyond the tables is ever read.
#include <cstdint>

#include "sheetra/sheetra.h"
#include "sheetra_tables.h"

extern "C" {

SHEETRA_API void Get_NMR_XLS_Par(int32_t Index, char *NameBuffer, char *ValueBuffer)
{
    using namespace sheetra;
    if (Index < 0 || Index >= SHEETRA_PARAMETER_ROWS) {
        copy_empty(NameBuffer);
        copy_empty(ValueBuffer);
        return;
    }
    copy_text(ParameterTable[Index].Name, NameBuffer);
    copy_text(ParameterTable[Index].Value, ValueBuffer);
}

SHEETRA_API void Get_NMR_XLS_Env(int32_t Index, char *NameBuffer, char *ValueBuffer)
{
    using namespace sheetra;
    if (Index < 0 || Index >= SHEETRA_ENVIRONMENT_ROWS) {
        copy_empty(NameBuffer);
        copy_empty(ValueBuffer);
        return;
    }
    copy_text(EnvironmentTable[Index].Name, NameBuffer);
    copy_text(EnvironmentTable[Index].Value, ValueBuffer);
}

SHEETRA_API void Get_NMR_XLS_Hist(int32_t Index, char *TextBuffer)
{
    using namespace sheetra;
    if (Index < 0 || Index >= SHEETRA_HISTORY_ROWS) {
        copy_empty(TextBuffer);
        return;
    }
    copy_text(HistoryTable[Index], TextBuffer);
}

}  // extern "C"
