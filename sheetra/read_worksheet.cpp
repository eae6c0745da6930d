// The two read exports: walk the records of a BIFF2 worksheet from its BOF to its EOF and fill
// the static tables. Only five record kinds carry meaning; every other record is passed over by
// its length. Cell records are read at their fixed BIFF2 sizes.
#include <bit>
#include <cstdint>
#include <cstring>

#include "record_stream.h"
#include "sheetra/sheetra.h"
#include "sheetra_tables.h"

namespace sheetra {
namespace {

constexpr uint16_t kBof = 0x0009;
constexpr uint16_t kInteger = 0x0002;
constexpr uint16_t kNumber = 0x0003;
constexpr uint16_t kLabel = 0x0004;
constexpr uint16_t kEof = 0x000A;

// A record header: identifier (2), body length (2). Body bytes of the cell records: row (2),
// column (2), attributes (3), then the value.
constexpr std::size_t kHeader = 4;
constexpr std::size_t kCellHead = 7;
constexpr std::size_t kIntegerBody = kCellHead + 2;
constexpr std::size_t kNumberBody = kCellHead + 8;
constexpr std::size_t kLabelHead = kCellHead + 1;  // the text's length byte ends the head

uint16_t le16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A cell's row and column, read together: one load where two would do the same work.
struct RowColumn {
    uint16_t row, column;
};

RowColumn row_and_column(const unsigned char *body)
{
    uint32_t both = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&both, body, 4);
    } else {
        both = static_cast<uint32_t>(le16(body)) | static_cast<uint32_t>(le16(body + 2)) << 16;
    }
    return {static_cast<uint16_t>(both), static_cast<uint16_t>(both >> 16)};
}

// The 8 bytes of a NUMBER value as the bit pattern of a double, copied without passing through a
// floating-point register, so every pattern (signalling NaNs included) arrives unchanged.
void store_bits(double *slot, const unsigned char *p)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(slot, p, 8);
    } else {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
        std::memcpy(slot, &v, 8);
    }
}

// Copies the n characters of a label (0 to 255) from a record to a text slot. Labels are often
// long (a full table is 1,797 labels of up to 255 characters), and the compiler's inline form of
// a copy of unknown length (a string move instruction) costs some 100 cycles to start each
// time: here the copy is a few 32-byte (or smaller) moves, the last ending exactly at byte n,
// overlapping the one before it, so that neither side is read or written beyond its n bytes.
void copy_label(char *to, const unsigned char *from, std::size_t n)
{
    const auto block = [&]<std::size_t size>(std::size_t at) {
        unsigned char bytes[size];
        std::memcpy(bytes, from + at, size);
        std::memcpy(to + at, bytes, size);
    };
    if (n >= 32) {
        for (std::size_t at = 0; at + 32 < n; at += 32) block.template operator()<32>(at);
        block.template operator()<32>(n - 32);
    } else if (n >= 16) {
        block.template operator()<16>(0);
        block.template operator()<16>(n - 16);
    } else if (n >= 8) {
        block.template operator()<8>(0);
        block.template operator()<8>(n - 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<char>(from[i]);
    }
}

double *const kColumns[] = {ColumnA, ColumnB, ColumnX};
constexpr uint16_t kNumberColumns = 3;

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

// An INTEGER body (kIntegerBody bytes): stores its value in a data column; gives its row, which
// the caller counts.
uint16_t integer_cell(const unsigned char *body)
{
    const uint16_t row = le16(body), column = le16(body + 2);
    if (column < kNumberColumns) kColumns[column][row] = static_cast<double>(le16(body + kCellHead));
    return row;
}

// A NUMBER body (kNumberBody bytes): stores its value bit for bit; gives its row.
uint16_t number_cell(const unsigned char *body)
{
    const auto [row, column] = row_and_column(body);
    if (column < kNumberColumns) store_bits(&kColumns[column][row], body + kCellHead);
    return row;
}

// The slot a label cell goes to (its head is kLabelHead bytes), or null when the column carries
// no text or the row lies beyond the table (such a cell is ignored and raises no count).
Text *label_slot(const unsigned char *head, RowMaxima &maxima)
{
    const uint16_t row = le16(head), column = le16(head + 2);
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

enum class Step { Next, Eof, Cut };

// Reads the records that lie whole in the stream's buffer, in place, and stops before the first
// one that does not (or after the EOF). The common worksheet is mostly NUMBER cells, so these
// come first and cost one comparison of the identifier; the read position and the data row
// maximum stay in registers throughout.
Step read_held_records(RecordStream &in, RowMaxima &maxima)
{
    const unsigned char *p = in.held_begin();
    const unsigned char *const end = in.held_end();
    // The loop runs while a whole NUMBER record is held: p < stop, stop lying that far before end.
    constexpr std::ptrdiff_t kNumberRecord = kHeader + kNumberBody;
    const unsigned char *const stop = end - p >= kNumberRecord ? end - (kNumberRecord - 1) : p;
    int32_t data_maximum = maxima.data;
    Step step = Step::Next;
    while (p < stop) {
        const uint16_t id = le16(p);
        if (id == kNumber) [[likely]] {
            raise_maximum(data_maximum, number_cell(p + kHeader));
            p += kHeader + kNumberBody;
        } else if (id == kInteger) {
            raise_maximum(data_maximum, integer_cell(p + kHeader));
            p += kHeader + kIntegerBody;
        } else if (id == kLabel) {
            const uint8_t n = p[kHeader + kCellHead];
            if (end - p < static_cast<std::ptrdiff_t>(kHeader + kLabelHead + n)) break;
            if (Text *slot = label_slot(p + kHeader, maxima)) {
                copy_label(slot->chars, p + kHeader + kLabelHead, n);
                slot->length = n;  // a later label for the same slot replaces the earlier one
            }
            p += kHeader + kLabelHead + n;
        } else {
            const uint16_t length = le16(p + 2);
            if (end - p < static_cast<std::ptrdiff_t>(kHeader + length)) break;
            p += kHeader + length;
            if (id == kEof) {
                step = Step::Eof;
                break;
            }
        }
    }
    maxima.data = data_maximum;
    in.pass_to(p);
    return step;
}

// Reads one record that runs past the end of the stream's buffer, through take and skip, which
// read on from the file.
Step read_record_across(RecordStream &in, RowMaxima &maxima)
{
    unsigned char header[kHeader];
    unsigned char body[kNumberBody];
    if (!in.take(header, sizeof header)) return Step::Cut;
    switch (const uint16_t id = le16(header)) {
    case kInteger:
        if (!in.take(body, kIntegerBody)) return Step::Cut;
        raise_maximum(maxima.data, integer_cell(body));
        return Step::Next;
    case kNumber:
        if (!in.take(body, kNumberBody)) return Step::Cut;
        raise_maximum(maxima.data, number_cell(body));
        return Step::Next;
    case kLabel: {
        if (!in.take(body, kLabelHead)) return Step::Cut;
        const uint8_t n = body[kCellHead];
        if (Text *slot = label_slot(body, maxima)) {
            if (!in.take(slot->chars, n)) return Step::Cut;
            slot->length = n;
        } else if (!in.skip(n)) {
            return Step::Cut;
        }
        return Step::Next;
    }
    default:
        if (!in.skip(le16(header + 2))) return Step::Cut;
        return id == kEof ? Step::Eof : Step::Next;
    }
}

// Reads records after the BOF up to and including the EOF; false when the file ends first.
bool read_records(RecordStream &in, RowMaxima &maxima)
{
    for (;;) {
        Step step = read_held_records(in, maxima);
        if (step == Step::Next) step = read_record_across(in, maxima);
        if (step != Step::Next) return step == Step::Eof;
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
