// The MAT-file (level 5) image built in memory and the element writers that fill it.
//
// A file is assembled in a MatImage and written to disk in one go (mat_save.h). Every writer
// appends at the write position and advances it; nothing already appended is changed, so each
// byte count is worked out before the element it heads. All numbers are little-endian.
//
// The image keeps the file's own bytes (headers, names, the small fields) and, for the long rows
// of numbers, only where the caller keeps them: those megabytes are written from the caller's
// arrays, never copied into a second buffer of the same size that would have to be touched page
// by page first. The caller's arrays must stay in place until the image is saved.
#ifndef TESSORA_MAT_IMAGE_H
#define TESSORA_MAT_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Data types of the format used here.
enum : uint32_t {
    miINT8 = 1,     // array names, field names
    miUINT16 = 4,   // characters
    miINT32 = 5,    // dimensions, field-name length
    miUINT32 = 6,   // array flags
    miDOUBLE = 9,   // numbers
    miMATRIX = 14,  // arrays
};

// Array classes used here; mxCOMPLEX_FLAG is or'ed into the flags word of a complex array.
enum : uint32_t {
    mxSTRUCT_CLASS = 2,
    mxCHAR_CLASS = 4,
    mxDOUBLE_CLASS = 6,
    mxCOMPLEX_FLAG = 0x0800,
};

// Bytes of the file that the caller keeps: `count` bytes at `data`, which come in the file right
// before the image's own byte `at`.
struct MatBorrowedBytes {
    size_t at;
    const void *data;
    size_t count;
};

struct MatImage {
    std::vector<uint8_t> bytes;              // the image's own bytes, in file order
    std::vector<MatBorrowedBytes> borrowed;  // the caller's bytes, in file order, between them
    uint32_t position = 0;                   // bytes of the file so far, own and borrowed
};

// Starts a new file: the write position goes back to 0.
void mat_reset(MatImage &image);

// The whole file as one block of bytes, own and borrowed in their order (for checking an image;
// saving it needs no such copy).
std::vector<uint8_t> mat_file_bytes(const MatImage &image);

// Number of bytes an element of `count` data bytes takes with its padding to a multiple of 8.
constexpr uint32_t mat_padded(uint32_t count)
{
    return (count + 7u) & ~7u;
}

void mat_put_bytes(MatImage &image, const void *data, size_t count);
void mat_put_tag(MatImage &image, uint32_t type, uint32_t byte_count);
// The tag, the data, then zero bytes up to a multiple of 8 (none for a byte count of 0).
void mat_put_element(MatImage &image, uint32_t type, uint32_t byte_count, const void *data);
// A small element of 1 to 4 bytes: 16-bit type and count, then the value's bytes filling 4 bytes.
void mat_put_small_element(MatImage &image, uint16_t type, uint16_t byte_count, uint32_t value);
void mat_put_header(MatImage &image);
// One 32-byte field-name slot: the text, zero bytes to 32; a longer text is cut to 32 bytes.
void mat_put_field_name(MatImage &image, const char *text);

// The first four sub-elements shared by every array element: the miMATRIX tag with `byte_count`,
// the array flags, the dimensions rows x columns, and an empty array name.
void mat_put_matrix_head(MatImage &image, uint32_t byte_count, uint32_t flags, int32_t rows, int32_t columns);

// Complete structure-field elements; the byte sizes they take (tag included) are given beside them.
constexpr uint32_t kMatDoubleFieldBytes = 64;
constexpr uint32_t kMatEmptyTextFieldBytes = 56;
constexpr uint32_t mat_text_field_bytes(uint32_t length)
{
    return 56 + mat_padded(2 * (length + 1));
}
constexpr uint32_t mat_complex_row_bytes(uint32_t points)
{
    return 64 + 16 * points;
}

void mat_put_double_field(MatImage &image, double value);
// A 1 x (L+1) character array: the L characters, each widened from a signed byte to 16 bits,
// then a 0 character.
void mat_put_text_field(MatImage &image, const char *text);
// A 1 x 1 character array holding one 0 character.
void mat_put_empty_text_field(MatImage &image);
// A 1 x N complex double row: N real parts, then N imaginary parts, both borrowed from the caller.
void mat_put_complex_row(MatImage &image, const double *real, const double *imag, uint32_t points);

#endif
