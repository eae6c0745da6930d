/* Text for an SVG (XML) drawing: the characters that markup gives a meaning escaped, control
 * characters left out. */
#ifndef REPORT_XML_TEXT_H
#define REPORT_XML_TEXT_H

#include <string>
#include <string_view>

namespace report {

inline std::string xml_escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
    return out;
}

}  // namespace report

#endif
