// The element writers against the bytes the MAT-file format prescribes, spelled out by hand.
#include "matexport/mat_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes written(const MatImage &image)
{
    // Assembles own and borrowed bytes and checks that position agrees with their total, in every
    // test that uses it.
    const Bytes file = mat_file_bytes(image);
    EXPECT_EQ(image.position, file.size());
    return file;
}

Bytes le32(uint32_t v)
{
    // Low byte first, as the file stores its 32-bit words.
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes zeros(size_t n)
{
    return Bytes(n, 0);
}

// The four sub-elements every field's array element starts with, hand-built.
Bytes matrix_head(uint32_t count, uint32_t flags, uint32_t rows, uint32_t columns)
{
    // 48 bytes: the miMATRIX tag, a miUINT32 flags element with a zero second word, the miINT32
    // dimensions, and the miINT8 name tag with count 0.
    return cat({le32(14), le32(count), le32(6), le32(8), le32(flags), le32(0), le32(5), le32(8), le32(rows),
                le32(columns), le32(1), le32(0)});
}

MatImage fresh()
{
    MatImage image;
    mat_reset(image);
    return image;
}

}  // namespace

TEST(MatImage, HeaderIsTextZerosVersionAndEndianIndicator)
{
    MatImage image = fresh();
    mat_put_header(image);
    const Bytes bytes = written(image);
    ASSERT_EQ(128u, bytes.size());
    const std::string text = "MATLAB 5.0 MAT-file. Written by Tessora.";
    ASSERT_EQ(40u, text.size());
    EXPECT_EQ(Bytes(text.begin(), text.end()), Bytes(bytes.begin(), bytes.begin() + 40));
    // 84 is 116 - 40 text-field bytes plus the 8-byte subsystem offset.
    EXPECT_EQ(zeros(84),
              Bytes(bytes.begin() + 40, bytes.begin() + 124));  // text field rest and subsystem offset
    // Bytes 00 01 read little-endian as version 0x0100, then the endian indicator.
    EXPECT_EQ((Bytes{0x00, 0x01, 'I', 'M'}), Bytes(bytes.begin() + 124, bytes.end()));
}

TEST(MatImage, ElementsArePaddedToEightBytesButCountsExcludePadding)
{
    struct Case {
        uint32_t count;
        size_t size;
    };
    // Count 0 takes only the tag; counts 1 to 8 take 16 bytes; counts 9 to 16 take 24.
    for (const Case c : {Case{0, 8}, Case{1, 16}, Case{7, 16}, Case{8, 16}, Case{9, 24}, Case{16, 24}}) {
        MatImage image = fresh();
        const Bytes data(c.count, 0xAB);
        mat_put_element(image, 1, c.count, data.data());
        // The tag keeps the unpadded count; the zeros fill the rest.
        const Bytes expected = cat({le32(1), le32(c.count), data, zeros(c.size - 8 - c.count)});
        EXPECT_EQ(expected, written(image)) << "count " << c.count;
    }
}

TEST(MatImage, SmallElementHoldsTypeCountAndValueInEightBytes)
{
    MatImage image = fresh();
    mat_put_small_element(image, 5, 4, 32);
    // A 2-byte value still takes four bytes, its upper two zero.
    mat_put_small_element(image, 4, 2, 0x1234);
    EXPECT_EQ((Bytes{5, 0, 4, 0, 32, 0, 0, 0, 4, 0, 2, 0, 0x34, 0x12, 0, 0}), written(image));
}

TEST(MatImage, FieldNameSlotsAreThirtyTwoBytesAndCutLongerNames)
{
    MatImage image = fresh();
    mat_put_field_name(image, "sw");
    const std::string longest(32, 'a');
    mat_put_field_name(image, longest.c_str());
    // The 34-byte name is cut to the same 32 'a's, hence 64 in a row after the first slot.
    mat_put_field_name(image, (longest + "bc").c_str());
    Bytes expected = cat({Bytes{'s', 'w'}, zeros(30)});
    expected.insert(expected.end(), 64, 'a');
    EXPECT_EQ(expected, written(image));
}

TEST(MatImage, DoubleFieldIsOneByOneDoubleOfSixtyFourBytes)
{
    MatImage image = fresh();
    mat_put_double_field(image, 300.0);
    // Head count 56 is the field's 64 bytes less the miMATRIX tag.
    const Bytes expected = cat({matrix_head(56, 6, 1, 1), le32(9), le32(8),
                                Bytes{0, 0, 0, 0, 0, 0xC0, 0x72, 0x40}});  // 300.0 as IEEE double
    EXPECT_EQ(expected, written(image));
}

TEST(MatImage, TextFieldsStoreTheEndingNulAsACharacter)
{
    struct Case {
        const char *text;
        uint32_t matrix_count;
        uint32_t char_count;
        size_t padding;
    };
    // "pulse1" and "Zyr NMR Data" fill 14 of 16 and 26 of 32 padded bytes; "" needs 6 zeros after
    // its 2 bytes, "abc" none after its 8.
    for (const Case c : {Case{"pulse1", 64, 14, 2}, Case{"Zyr NMR Data", 80, 26, 6}, Case{"", 56, 2, 6},
                         Case{"abc", 56, 8, 0}}) {
        MatImage image = fresh();
        mat_put_text_field(image, c.text);
        const uint32_t length = static_cast<uint32_t>(strlen(c.text));
        Bytes characters;
        for (uint32_t i = 0; i < length; ++i) characters.insert(characters.end(), {uint8_t(c.text[i]), 0});
        // zeros(2) is the ending 0 character, apart from the padding; the last check ties
        // mat_text_field_bytes to the bytes actually written.
        const Bytes expected = cat({matrix_head(c.matrix_count, 4, 1, length + 1), le32(4),
                                    le32(c.char_count), characters, zeros(2), zeros(c.padding)});
        EXPECT_EQ(expected, written(image)) << c.text;
        EXPECT_EQ(c.matrix_count + 8, mat_text_field_bytes(length)) << c.text;
    }
}

TEST(MatImage, TextCharactersAreWidenedAsSignedBytes)
{
    MatImage image = fresh();
    mat_put_text_field(image, "\xE9");
    const Bytes bytes = written(image);
    // Bytes 56 to 59 follow the 48-byte head and the 8-byte character tag: the widened 0xFFE9,
    // then the ending 0.
    EXPECT_EQ((Bytes{0xE9, 0xFF, 0, 0}), Bytes(bytes.begin() + 56, bytes.begin() + 60));
}

TEST(MatImage, EmptyTextFieldHoldsOneNulCharacterInASmallElement)
{
    MatImage image = fresh();
    mat_put_empty_text_field(image);
    // The 48-byte head with count 48, then the 8-byte small element: type 4, count 2, one 0
    // character.
    const Bytes expected = cat({matrix_head(48, 4, 1, 1), Bytes{4, 0, 2, 0, 0, 0, 0, 0}});
    EXPECT_EQ(expected, written(image));
}

TEST(MatImage, ResetStartsOver)
{
    MatImage image = fresh();
    const double re[1] = {1.0}, im[1] = {2.0};
    mat_put_header(image);
    mat_put_complex_row(image, re, im, 1);
    // Reset after a borrowed row: the next file must hold neither the header nor the row.
    mat_reset(image);
    EXPECT_EQ(0u, image.position);
    mat_put_small_element(image, miINT32, 4, 7);
    EXPECT_EQ(cat({Bytes{5, 0, 4, 0}, le32(7)}), written(image));
}

// The numbers stand in the file between the image's own bytes in their order, each row tagged,
// as the format lays out a complex array: real parts, then imaginary parts.
TEST(MatImage, ComplexRowHoldsRealThenImaginaryPartsBetweenItsOwnBytes)
{
    MatImage image = fresh();
    // -0.0, 1e300 and the subnormal 5e-324 go through as raw bits, never as formatted text.
    const double re[3] = {1.5, -0.0, 1e300}, im[3] = {-2.25, 3.0, 5e-324};
    mat_put_field_name(image, "data");
    mat_put_complex_row(image, re, im, 3);
    mat_put_double_field(image, 4.0);
    // Copies the doubles' bytes as the host stores them, which the writer's static_assert fixes as
    // little-endian.
    const auto doubles = [](const double *v, size_t n) {
        Bytes out(8 * n);
        std::memcpy(out.data(), v, out.size());
        return out;
    };
    const double four = 4.0;
    // After the 32-byte slot, the row count is 104 = 56 + 16 * 3 and each row tag counts 24 = 8 *
    // 3 bytes; the next field must follow the borrowed imaginary row.
    const Bytes expected =
        cat({Bytes{'d', 'a', 't', 'a'}, zeros(28), matrix_head(104, 6 | 0x800, 1, 3), le32(9), le32(24),
             doubles(re, 3), le32(9), le32(24), doubles(im, 3), matrix_head(56, 6, 1, 1), le32(9), le32(8),
             doubles(&four, 1)});
    EXPECT_EQ(expected, written(image));
}
