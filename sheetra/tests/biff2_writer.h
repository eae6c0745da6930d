// A small BIFF2 worksheet writer of our own, for tests, samples, fuzz seeds and the benchmark:
// it lays out records exactly as asked, including wrong ones (other BOF identifiers, length
// fields that disagree, records after the EOF).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sheetra_test {

class Biff2Writer {
public:
    // BOF of a BIFF2 worksheet (version 2, type 0x0010), or another identifier for wrong files.
    Biff2Writer &bof(uint16_t id = 0x0009);
    Biff2Writer &eof();
    Biff2Writer &integer(uint16_t row, uint16_t column, uint16_t value);
    Biff2Writer &number(uint16_t row, uint16_t column, double value);
    Biff2Writer &number_bits(uint16_t row, uint16_t column, uint64_t bits);
    // Text of at most 255 bytes, written without conversion.
    Biff2Writer &label(uint16_t row, uint16_t column, std::string_view text);
    // Any record with its true length.
    Biff2Writer &record(uint16_t id, const std::vector<uint8_t> &body);
    // Any record whose length field says declared_length whatever the body holds.
    Biff2Writer &record_declaring(uint16_t id, uint16_t declared_length, const std::vector<uint8_t> &body);
    // Raw bytes, for trailing garbage.
    Biff2Writer &raw(const std::vector<uint8_t> &bytes);

    const std::vector<uint8_t> &bytes() const { return bytes_; }
    // Writes the bytes to path (replacing it); throws std::runtime_error when it cannot.
    void save(const std::string &path) const;

    // Body of a cell record: row, column, three zero attribute bytes.
    static std::vector<uint8_t> cell_head(uint16_t row, uint16_t column);

private:
    void put16(uint16_t v);
    std::vector<uint8_t> bytes_;
};

// Writes bytes to path (replacing it); throws std::runtime_error when it cannot.
void save_bytes(const std::string &path, const std::vector<uint8_t> &bytes);

}  // namespace sheetra_test
