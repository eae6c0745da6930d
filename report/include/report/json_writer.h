/* A small streaming writer of JSON text: objects, arrays, keys and values with the commas placed
 * for the caller; strings escaped (bytes that are not UTF-8 become U+FFFD, so the text is always
 * valid JSON); numbers in their shortest form that reads back the same, null for what is not
 * finite. Compact (one line), or indented by two spaces a level for people to read. */
#ifndef REPORT_JSON_WRITER_H
#define REPORT_JSON_WRITER_H

#include "report/utf8_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string_view>
#include <vector>

namespace report {

// Each container opened pushes a flag onto first_. The flag stays true until the container's first
// element is written, and it decides whether a comma comes before the next element. after_key_
// carries a key over to the value that follows it. Callers must pair every begin with its end, and
// inside an object they must write a key before each value.
class JsonWriter {
public:
    enum class Layout { Compact, Indented };

    // The writer keeps a reference to out, so the stream must outlive the writer.
    explicit JsonWriter(std::ostream &out, Layout layout = Layout::Compact) : out_(out), layout_(layout) {}

    JsonWriter &begin_object() { return open('{'); }
    JsonWriter &end_object() { return close('}'); }
    JsonWriter &begin_array() { return open('['); }
    JsonWriter &end_array() { return close(']'); }

    JsonWriter &key(std::string_view name)
    {
        separate();
        quote(name);
        out_ << (layout_ == Layout::Indented ? ": " : ":");
        // This makes the next value's separate() skip both the comma and the newline, so the value
        // stays on the key's line.
        after_key_ = true;
        return *this;
    }

    JsonWriter &value(std::string_view text)
    {
        separate();
        quote(text);
        return *this;
    }
    JsonWriter &value(const char *text) { return value(std::string_view(text)); }
    JsonWriter &value(bool flag)
    {
        separate();
        out_ << (flag ? "true" : "false");
        return *this;
    }
    JsonWriter &value(int64_t number)
    {
        separate();
        out_ << number;
        return *this;
    }
    JsonWriter &value(uint64_t number)
    {
        separate();
        out_ << number;
        return *this;
    }
    JsonWriter &value(int number) { return value(static_cast<int64_t>(number)); }
    JsonWriter &value(uint32_t number) { return value(static_cast<uint64_t>(number)); }
    // NaN and the infinities become null. std::to_chars without a format writes the shortest text
    // that parses back to the same double, and 32 bytes hold any such text.
    JsonWriter &value(double number)
    {
        separate();
        if (!std::isfinite(number)) {
            out_ << "null";
            return *this;
        }
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, number);
        out_ << std::string_view(text, static_cast<std::size_t>(result.ptr - text));
        return *this;
    }
    JsonWriter &null()
    {
        separate();
        out_ << "null";
        return *this;
    }

    // field("n", 3) writes "n":3, or "n": 3 when indented.
    template <typename T>
    JsonWriter &field(std::string_view name, T v)
    {
        return key(name).value(v);
    }

private:
    JsonWriter &open(char bracket)
    {
        separate();
        out_ << bracket;
        first_.push_back(true);
        return *this;
    }
    // An empty container closes right after its opening bracket, as {} or []. Otherwise the flag
    // is popped before newline(), so the closing bracket is indented at the parent's depth.
    JsonWriter &close(char bracket)
    {
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty) newline();
        out_ << bracket;
        return *this;
    }
    void newline()
    {
        if (layout_ != Layout::Indented) return;
        out_ << '\n';
        for (std::size_t level = 0; level < first_.size(); ++level) out_ << "  ";
    }
    void separate()
    {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        // At the top level, outside any container, no comma is written.
        if (first_.empty()) return;
        if (!first_.back()) out_ << ',';
        first_.back() = false;
        newline();
    }
    // Text as a JSON string.
    void quote(std::string_view text)
    {
        out_ << '"';
        for (std::size_t i = 0; i < text.size();) {
            const auto u = static_cast<unsigned char>(text[i]);
            if (u == '"' || u == '\\') {
                out_ << '\\' << text[i++];
            } else if (u < 0x20 || u == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out_ << escaped;
                ++i;
            } else if (u < 0x80) {
                out_ << text[i++];
            } else if (const std::size_t length = utf8_length(text.substr(i)); length > 0) {
                out_ << text.substr(i, length);
                i += length;
            } else {
                out_ << "\\ufffd";
                ++i;
            }
        }
        out_ << '"';
    }
    std::ostream &out_;
    Layout layout_;
    std::vector<bool> first_;
    bool after_key_ = false;
};

}  // namespace report

#endif
