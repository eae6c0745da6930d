// Record layout of the test writer: identifier, length and body, little-endian.
#include "biff2_writer.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace sheetra_test {

namespace {
// Low byte first, as every 16-bit field here is laid out: 0x0209 becomes 09 02.
void append16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
}  // namespace

void Biff2Writer::put16(uint16_t v)
{
    append16(bytes_, v);
}

// Seven bytes: row and column at 16 bits each, then three zero bytes; integer, number and label
// append their value to this.
std::vector<uint8_t> Biff2Writer::cell_head(uint16_t row, uint16_t column)
{
    std::vector<uint8_t> body;
    append16(body, row);
    append16(body, column);
    body.insert(body.end(), 3, 0);
    return body;
}

// The length field is written as given, so a body shorter or longer than it makes a record that
// disagrees with its header.
Biff2Writer &Biff2Writer::record_declaring(uint16_t id, uint16_t declared_length,
                                           const std::vector<uint8_t> &body)
{
    put16(id);
    put16(declared_length);
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

Biff2Writer &Biff2Writer::record(uint16_t id, const std::vector<uint8_t> &body)
{
    // The length field has 16 bits, so a true length above 65535 cannot be written.
    if (body.size() > 0xffff) throw std::length_error("BIFF2 record body above 65535 bytes");
    return record_declaring(id, static_cast<uint16_t>(body.size()), body);
}

Biff2Writer &Biff2Writer::raw(const std::vector<uint8_t> &bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Biff2Writer &Biff2Writer::bof(uint16_t id)
{
    // Only the identifier varies, so a wrong BOF still carries the BIFF2 body.
    return record(id, {0x02, 0x00, 0x10, 0x00});
}

Biff2Writer &Biff2Writer::eof()
{
    return record(0x000A, {});
}

// A nine-byte body under identifier 0x0002: the cell head and an unsigned 16-bit value.
Biff2Writer &Biff2Writer::integer(uint16_t row, uint16_t column, uint16_t value)
{
    std::vector<uint8_t> body = cell_head(row, column);
    append16(body, value);
    return record(0x0002, body);
}

Biff2Writer &Biff2Writer::number_bits(uint16_t row, uint16_t column, uint64_t bits)
{
    std::vector<uint8_t> body = cell_head(row, column);
    // The pattern's eight bytes, lowest first, making a 15-byte body under identifier 0x0003.
    for (int i = 0; i < 8; ++i) body.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return record(0x0003, body);
}

Biff2Writer &Biff2Writer::number(uint16_t row, uint16_t column, double value)
{
    uint64_t bits;
    // memcpy takes the double's bit pattern without an aliasing cast, so number and number_bits
    // write identical bytes.
    std::memcpy(&bits, &value, sizeof bits);
    return number_bits(row, column, bits);
}

Biff2Writer &Biff2Writer::label(uint16_t row, uint16_t column, std::string_view text)
{
    if (text.size() > 255) throw std::length_error("BIFF2 label above 255 characters");
    std::vector<uint8_t> body = cell_head(row, column);
    // One length byte, then the bytes, for a body of 8 plus the text length under identifier
    // 0x0004; the 255 limit keeps the length within that byte.
    body.push_back(static_cast<uint8_t>(text.size()));
    body.insert(body.end(), text.begin(), text.end());
    return record(0x0004, body);
}

void Biff2Writer::save(const std::string &path) const
{
    save_bytes(path, bytes_);
}

void save_bytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    // trunc replaces an older file, and the stream state checked after the write also catches a
    // file that could not be opened.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace sheetra_test
