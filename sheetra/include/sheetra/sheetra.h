/* Public interface of libSheetra: reads one NMR data set stored as a BIFF2 worksheet into the
 * library's static tables and hands out its number columns, parameters, environment entries and
 * history lines. Plain C exports; integers are 32-bit signed. The library prints nothing. */
#ifndef SHEETRA_H
#define SHEETRA_H

#include <stdint.h>

#if defined(SHEETRA_BUILDING)
#define SHEETRA_API __attribute__((visibility("default")))
#else
#define SHEETRA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the two read functions. */
enum {
    SHEETRA_OK = 0,        /* read up to the EOF record; every out-parameter set */
    SHEETRA_NOT_BIFF2 = 1, /* opened, but the first record is not a BIFF2 BOF (0x0009) */
    SHEETRA_UNREADABLE = 2 /* not an openable regular file, or it ends before a complete EOF record */
};

/* Capacities of the static tables: entry r holds worksheet row r. */
enum {
    SHEETRA_COLUMN_ROWS = 262144,   /* ColumnA, ColumnB, ColumnX (rows 0..65535 can be written) */
    SHEETRA_PARAMETER_ROWS = 513,   /* rows 0..512 */
    SHEETRA_ENVIRONMENT_ROWS = 257, /* rows 0..256 */
    SHEETRA_HISTORY_ROWS = 257,     /* rows 0..256 */
    SHEETRA_TEXT_BUFFER = 256       /* a caller's text buffer: any label (255 characters) plus its zero */
};

/* Reads FileName. On SHEETRA_OK the slots behind DataA, DataB and DataX receive the addresses of
 * the three number arrays, and the counts are 1 + the highest row of a number cell (any column),
 * of a parameter name (column 3), of an environment name (column 6) and of a history line
 * (column 9). The counts are set to 0 first, so they are 0 after any other result. */
SHEETRA_API int32_t Read_NMR_XLS_ABX(const char *FileName, double **DataA, double **DataB, double **DataX,
                                     int32_t *NumRows, int32_t *NumPar, int32_t *NumEnv, int32_t *NumHist);

/* As Read_NMR_XLS_ABX, without the address of the third column. */
SHEETRA_API int32_t Read_NMR_XLS(const char *FileName, double **DataA, double **DataB, int32_t *NumRows,
                                 int32_t *NumPar, int32_t *NumEnv, int32_t *NumHist);

/* Copy the texts of entry Index, each followed by one zero byte (at most 256 bytes a buffer).
 * An Index outside the table gives empty texts. */
SHEETRA_API void Get_NMR_XLS_Par(int32_t Index, char *NameBuffer, char *ValueBuffer);
SHEETRA_API void Get_NMR_XLS_Env(int32_t Index, char *NameBuffer, char *ValueBuffer);
SHEETRA_API void Get_NMR_XLS_Hist(int32_t Index, char *TextBuffer);

#ifdef __cplusplus
}
#endif

#endif /* SHEETRA_H */
