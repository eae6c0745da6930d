/* Text for an SVG (XML) drawing: the characters that markup gives a meaning escaped, control
 * characters left out, and every byte that is not UTF-8 (a name in Latin-1, a cut sequence) and
 * the two characters that XML 1.0 does not allow, U+FFFE and U+FFFF, written as U+FFFD, so that
 * any XML parser reads the drawing whatever bytes a name holds. */
#ifndef REPORT_XML_TEXT_H
#define REPORT_XML_TEXT_H

#include "report/utf8_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace report {

inline std::string xml_escaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20) out += c;
            }
            ++i;
            continue;
        }
        uint32_t code = 0;
        const std::size_t length = utf8_length(text.substr(i), &code);
        if (length == 0 || code == 0xFFFE || code == 0xFFFF)
            out += kReplacementCharacter;
        else
            out += text.substr(i, length);
        i += length == 0 ? 1 : length;
    }
    return out;
}

}  // namespace report

#endif
