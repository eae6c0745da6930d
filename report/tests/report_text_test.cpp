// Text in the reports, byte for byte: what XML and JSON make of markup, control characters and
// bytes that are not UTF-8. (The drawings themselves are read by Python's XML parser in the
// tests of seqdump and seqsim.)
#include "report/json_writer.h"
#include "report/xml_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace report {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(XmlText, MarkupControlsAndBytesThatAreNotUtf8)
{
    struct Case {
        std::string text, xml;
    };
    const Case cases[] = {
        {"pgse on \"doped water\" <1 & 2>", "pgse on &quot;doped water&quot; &lt;1 &amp; 2&gt;"},
        {"a\nb\rc\td\001e\037f", "abcdef"},  // controls left out
        {"x\177y", "x\177y"},                // DEL is a character of XML 1.0
        {"Probe M\xC3\xBCller \xE2\x84\x83 \xF0\x9F\xA7\xAA",
         "Probe M\xC3\xBCller \xE2\x84\x83 \xF0\x9F\xA7\xAA"},
        {"Probe M\xfcller", "Probe M" + kFffd + "ller"},      // Latin-1
        {"cut \xC3", "cut " + kFffd},                         // a sequence cut at the end
        {"\342\204a", kFffd + kFffd + "a"},                   // cut before an ASCII byte
        {"\xC0\xAF", kFffd + kFffd},                          // overlong
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // a surrogate
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // beyond U+10FFFF
        {"\200a\277", kFffd + "a" + kFffd},                   // stray continuation bytes
        {"\xEF\xBF\xBE \xEF\xBF\xBF \xEF\xBF\xBD", kFffd + " " + kFffd + " " + kFffd},  // U+FFFE, U+FFFF
        {"\xC2\x85", "\xC2\x85"},  // U+0085, allowed in XML 1.0
    };
    for (const Case &c : cases) EXPECT_EQ(xml_escaped(c.text), c.xml) << c.text;
}

TEST(JsonText, BytesThatAreNotUtf8BecomeTheReplacementCharacter)
{
    std::ostringstream out;
    JsonWriter json(out);
    json.begin_array()
        .value("Probe M\xfcller")
        .value("M\xC3\xBCller")
        .value("a\nb\x7f\"\\")
        .value("\xEF\xBF\xBE\xED\xA0\x80")
        .end_array();
    // U+FFFE is a character to JSON; the surrogate is not one.
    EXPECT_EQ(out.str(), "[\"Probe M\\ufffdller\",\"M\xC3\xBCller\",\"a\\u000ab\\u007f\\\"\\\\\","
                         "\"\xEF\xBF\xBE\\ufffd\\ufffd\\ufffd\"]");
}

}  // namespace
}  // namespace report
