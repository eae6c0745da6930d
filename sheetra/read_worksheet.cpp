// The two read exports: walk the records of a BIFF2 worksheet from its BOF to its EOF and fill
// the static tables. Only five record kinds carry meaning; every other record is passed over by
// its length. Cell records are read at their fixed BIFF2 sizes.
#include <bit>
#include <cstdint>
#include <cstring>

#include "record_stream.h"
#include "sheetra.h"
#include "sheetra_tables.h"

namespace sheetra {
namespace {

constexpr uint16_t kBof = 0x0009;
constexpr uint16_t kInteger = 0x0002;
constexpr uint16_t kNumber = 0x0003;
constexpr uint16_t kLabel = 0x0004;
constexpr uint16_t kEof = 0x000A;

// Body bytes of the cell records: row (2), column (2), attributes (3), then the value.
constexpr std::size_t kCellHead = 7;
constexpr std::size_t kIntegerBody = kCellHead + 2;
constexpr std::size_t kNumberBody = kCellHead + 8;
constexpr std::size_t kLabelHead = kCellHead + 1;  // the text's length byte ends the head

uint16_t le16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint64_t le64(const unsigned char *p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Highest row seen of each kind; -1 while none was seen.
struct RowMaxima {
    int32_t data = -1;
    int32_t parameter = -1;
    int32_t environment = -1;
    int32_t history = -1;
};

void raise_maximum(int32_t &maximum, uint16_t row)
{
    if (row > maximum) maximum = row;
}

void store_number(uint16_t row, uint16_t column, double value, RowMaxima &maxima)
{
    raise_maximum(maxima.data, row);
    switch (column) {
    case 0: ColumnA[row] = value; break;
    case 1: ColumnB[row] = value; break;
    case 2: ColumnX[row] = value; break;
    default: break;  // counted, not stored
    }
}

// The slot a label cell goes to, or null when the column carries no text or the row lies
// beyond the table (such a cell is ignored and raises no count).
Text *label_slot(uint16_t row, uint16_t column, RowMaxima &maxima)
{
    switch (column) {
    case 3:
        if (row >= SHEETRA_PARAMETER_ROWS) return nullptr;
        raise_maximum(maxima.parameter, row);
        return &ParameterTable[row].Name;
    case 4: return row < SHEETRA_PARAMETER_ROWS ? &ParameterTable[row].Value : nullptr;
    case 6:
        if (row >= SHEETRA_ENVIRONMENT_ROWS) return nullptr;
        raise_maximum(maxima.environment, row);
        return &EnvironmentTable[row].Name;
    case 7: return row < SHEETRA_ENVIRONMENT_ROWS ? &EnvironmentTable[row].Value : nullptr;
    case 9:
        if (row >= SHEETRA_HISTORY_ROWS) return nullptr;
        raise_maximum(maxima.history, row);
        return &HistoryTable[row];
    default: return nullptr;
    }
}

// Reads records after the BOF up to and including the EOF; false when the file ends first.
bool read_records(RecordStream &in, RowMaxima &maxima)
{
    unsigned char body[kNumberBody];
    for (;;) {
        unsigned char header[4];
        if (!in.take(header, sizeof header)) return false;
        const uint16_t id = le16(header);
        const uint16_t length = le16(header + 2);
        switch (id) {
        case kInteger:
            if (!in.take(body, kIntegerBody)) return false;
            store_number(le16(body), le16(body + 2), static_cast<double>(le16(body + kCellHead)), maxima);
            break;
        case kNumber:
            if (!in.take(body, kNumberBody)) return false;
            store_number(le16(body), le16(body + 2), std::bit_cast<double>(le64(body + kCellHead)), maxima);
            break;
        case kLabel: {
            if (!in.take(body, kLabelHead)) return false;
            const uint8_t n = body[kCellHead];
            if (Text *slot = label_slot(le16(body), le16(body + 2), maxima)) {
                if (!in.take(slot->chars, n)) return false;
                slot->length = n;  // a later label for the same slot replaces the earlier one
            } else if (!in.skip(n)) {
                return false;
            }
            break;
        }
        default:
            if (!in.skip(length)) return false;
            if (id == kEof) return true;
            break;
        }
    }
}

void set(int32_t *out, int32_t value)
{
    if (out != nullptr) *out = value;
}

void set(double **out, double *address)
{
    if (out != nullptr) *out = address;
}

int32_t read_worksheet(const char *file_name, double **data_a, double **data_b, double **data_x,
                       int32_t *num_rows, int32_t *num_par, int32_t *num_env, int32_t *num_hist)
{
    set(num_rows, 0);
    set(num_par, 0);
    set(num_env, 0);
    set(num_hist, 0);
    clear_text_tables();

    RecordStream in;
    unsigned char header[4];
    if (!in.open(file_name) || !in.take(header, sizeof header)) return SHEETRA_UNREADABLE;
    if (le16(header) != kBof) return SHEETRA_NOT_BIFF2;

    RowMaxima maxima;
    if (!in.skip(le16(header + 2)) || !read_records(in, maxima)) {
        // Cut or damaged before its EOF: nothing of it is handed out.
        clear_text_tables();
        return SHEETRA_UNREADABLE;
    }
    in.close();

    set(num_env, maxima.environment + 1);
    set(num_par, maxima.parameter + 1);
    set(num_rows, maxima.data + 1);
    set(num_hist, maxima.history + 1);
    set(data_a, ColumnA);
    set(data_b, ColumnB);
    set(data_x, ColumnX);
    return SHEETRA_OK;
}

}  // namespace
}  // namespace sheetra

extern "C" {

SHEETRA_API int32_t Read_NMR_XLS_ABX(const char *FileName, double **DataA, double **DataB, double **DataX,
                                     int32_t *NumRows, int32_t *NumPar, int32_t *NumEnv, int32_t *NumHist)
{
    return sheetra::read_worksheet(FileName, DataA, DataB, DataX, NumRows, NumPar, NumEnv, NumHist);
}

SHEETRA_API int32_t Read_NMR_XLS(const char *FileName, double **DataA, double **DataB, int32_t *NumRows,
                                 int32_t *NumPar, int32_t *NumEnv, int32_t *NumHist)
{
    return sheetra::read_worksheet(FileName, DataA, DataB, nullptr, NumRows, NumPar, NumEnv, NumHist);
}

}  // extern "C"
