/* UTF-8 as the reports check it: the one rule by which the JSON and the SVG (XML) text tell a
 * character from a byte that is not one (a name in Latin-1, a cut sequence), which each then
 * writes as U+FFFD. */
#ifndef REPORT_UTF8_TEXT_H
#define REPORT_UTF8_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace report {

// The length of the UTF-8 sequence of two to four bytes that starts text, or 0 when text does not
// start with one (an ASCII byte, a stray continuation byte, a cut, overlong or surrogate
// sequence, a code point beyond U+10FFFF). *code_point receives its code point when asked.
inline std::size_t utf8_length(std::string_view text, uint32_t *code_point = nullptr)
{
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t n = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if ((c & 0xC0) != 0x80) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    const bool overlong = (n == 3 && code < 0x800) || (n == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) return 0;
    if (code_point != nullptr) *code_point = code;
    return n;
}

// U+FFFD, the replacement character, in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace report

#endif
