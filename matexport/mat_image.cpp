// Element writers of the MAT-file (level 5) image.
#include "matexport/mat_image.h"

#include <bit>
#include <cstddef>
#include <cstring>

// The image holds numbers in the machine's own byte order, which must be the file's.
static_assert(std::endian::native == std::endian::little, "MAT-files are written little-endian");

namespace {

// Its 40 characters open the 128-byte header; sizeof minus 1 leaves the nul out, and the rest of
// the 116-byte text field stays zero.
const char kHeaderText[] = "MATLAB 5.0 MAT-file. Written by Tessora.";
constexpr size_t kHeaderTextField = 116;
constexpr size_t kFieldNameSlot = 32;

// Appends the zero bytes through mat_put_bytes, so position advances with them; callers ask for 0
// to 7 bytes of padding.
void put_zeros(MatImage &image, size_t count)
{
    static const uint8_t zeros[8] = {};
    while (count > 0) {
        size_t chunk = count < sizeof zeros ? count : sizeof zeros;
        mat_put_bytes(image, zeros, chunk);
        count -= chunk;
    }
}

// An element whose data the caller keeps: its tag and padding are the image's own bytes.
void put_borrowed_element(MatImage &image, uint32_t type, uint32_t byte_count, const void *data)
{
    mat_put_tag(image, type, byte_count);
    if (byte_count > 0) {
        // `at` indexes the own bytes, not the file: the borrowed bytes belong before own byte
        // `at`, which is the padding or tag written next. A count of 0 records no piece, so the
        // list never holds an empty one.
        image.borrowed.push_back({image.bytes.size(), data, byte_count});
        // Position counts the borrowed bytes without copying them, so the file length and every
        // later byte count include them.
        image.position += byte_count;
    }
    put_zeros(image, mat_padded(byte_count) - byte_count);
}

}  // namespace

// The borrowed pieces go too; one left behind would be spliced into the next file at its old
// own-byte index.
void mat_reset(MatImage &image)
{
    image.bytes.clear();
    image.borrowed.clear();
    image.position = 0;
}

std::vector<uint8_t> mat_file_bytes(const MatImage &image)
{
    std::vector<uint8_t> file;
    file.reserve(image.position);
    size_t at = 0;
    // For each piece, own bytes [at, piece.at) and then the piece: 100 own bytes with 24 borrowed
    // at 50 give own 0..49, the 24 borrowed bytes, then own 50..99, 124 in all.
    for (const MatBorrowedBytes &piece : image.borrowed) {
        file.insert(file.end(), image.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    image.bytes.begin() + static_cast<std::ptrdiff_t>(piece.at));
        const auto *data = static_cast<const uint8_t *>(piece.data);
        file.insert(file.end(), data, data + piece.count);
        at = piece.at;
    }
    file.insert(file.end(), image.bytes.begin() + static_cast<std::ptrdiff_t>(at), image.bytes.end());
    return file;
}

void mat_put_bytes(MatImage &image, const void *data, size_t count)
{
    const auto *first = static_cast<const uint8_t *>(data);
    image.bytes.insert(image.bytes.end(), first, first + count);
    image.position += static_cast<uint32_t>(count);
}

void mat_put_tag(MatImage &image, uint32_t type, uint32_t byte_count)
{
    const uint32_t tag[2] = {type, byte_count};
    mat_put_bytes(image, tag, sizeof tag);
}

void mat_put_element(MatImage &image, uint32_t type, uint32_t byte_count, const void *data)
{
    mat_put_tag(image, type, byte_count);
    mat_put_bytes(image, data, byte_count);
    // mat_padded rounds up: a count of 9 pads 7 zeros to 16 bytes, a count of 8 pads none, and 0
    // leaves the bare 8-byte tag.
    put_zeros(image, mat_padded(byte_count) - byte_count);
}

void mat_put_small_element(MatImage &image, uint16_t type, uint16_t byte_count, uint32_t value)
{
    // Type, then count, then all four value bytes: (miINT32, 4, 32) gives the bytes 5 0 4 0 32 0 0
    // 0.
    const uint16_t head[2] = {type, byte_count};
    mat_put_bytes(image, head, sizeof head);
    mat_put_bytes(image, &value, sizeof value);
}

void mat_put_header(MatImage &image)
{
    uint8_t header[128] = {};
    memcpy(header, kHeaderText, sizeof kHeaderText - 1);
    static_assert(sizeof kHeaderText - 1 <= kHeaderTextField);
    // Bytes 116 to 123, the subsystem data offset, stay zero.
    header[124] = 0x00;  // version 0x0100
    header[125] = 0x01;
    header[126] = 'I';  // endian indicator: "IM" as stored bytes means little-endian
    header[127] = 'M';
    mat_put_bytes(image, header, sizeof header);
}

void mat_put_field_name(MatImage &image, const char *text)
{
    uint8_t slot[kFieldNameSlot] = {};
    // strnlen caps the copy at 32, so a 32-byte name fills the slot with no zero byte after it.
    memcpy(slot, text, strnlen(text, kFieldNameSlot));
    mat_put_bytes(image, slot, sizeof slot);
}

void mat_put_matrix_head(MatImage &image, uint32_t byte_count, uint32_t flags, int32_t rows, int32_t columns)
{
    // The count excludes this tag, so callers pass their field's full size minus 8; the head
    // itself takes 8 + 16 + 16 + 8 = 48 bytes.
    mat_put_tag(image, miMATRIX, byte_count);
    const uint32_t array_flags[2] = {flags, 0};
    mat_put_element(image, miUINT32, sizeof array_flags, array_flags);
    const int32_t dimensions[2] = {rows, columns};
    mat_put_element(image, miINT32, sizeof dimensions, dimensions);
    mat_put_tag(image, miINT8, 0);  // structure fields carry no array name
}

void mat_put_double_field(MatImage &image, double value)
{
    mat_put_matrix_head(image, kMatDoubleFieldBytes - 8, mxDOUBLE_CLASS, 1, 1);
    mat_put_element(image, miDOUBLE, sizeof value, &value);
}

void mat_put_text_field(MatImage &image, const char *text)
{
    const uint32_t length = static_cast<uint32_t>(strlen(text));
    // "pulse1": 7 characters with the ending 0 take 14 bytes, padded to 16, so the field is 72
    // bytes in all and 64 after the tag.
    mat_put_matrix_head(image, mat_text_field_bytes(length) - 8, mxCHAR_CLASS, 1,
                        static_cast<int32_t>(length + 1));
    std::vector<int16_t> characters(length + 1, 0);
    // Through signed char a byte 0xE9 becomes -23, which is stored as 0xFFE9.
    for (uint32_t i = 0; i < length; ++i) characters[i] = static_cast<signed char>(text[i]);
    mat_put_element(image, miUINT16, 2 * (length + 1), characters.data());
}

void mat_put_empty_text_field(MatImage &image)
{
    mat_put_matrix_head(image, kMatEmptyTextFieldBytes - 8, mxCHAR_CLASS, 1, 1);
    mat_put_small_element(image, miUINT16, 2, 0);
}

void mat_put_complex_row(MatImage &image, const double *real, const double *imag, uint32_t points)
{
    // 48 bytes of head plus two tagged rows of 8 * points bytes: 3 points make 112 bytes, counted
    // as 104 after the tag.
    mat_put_matrix_head(image, mat_complex_row_bytes(points) - 8, mxDOUBLE_CLASS | mxCOMPLEX_FLAG, 1,
                        static_cast<int32_t>(points));
    // Neither row is copied, so both arrays must outlive the save.
    put_borrowed_element(image, miDOUBLE, 8 * points, real);
    put_borrowed_element(image, miDOUBLE, 8 * points, imag);
}
