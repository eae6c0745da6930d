/* A small writer of JSON text: objects, arrays, strings (escaped), numbers (the shortest form that
 * reads back the same; null for what is not finite), booleans. Commas and indentation are its
 * own affair. */
#ifndef SEQSIM_JSON_WRITER_H
#define SEQSIM_JSON_WRITER_H

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace seqsim {

// Keeps the text built so far in out_, with one entry in first_ for each open object or array,
// true until that container gets its first element; after_key_ marks that a key was just written,
// so the next value stays on its line with no comma. Calls must come in a valid JSON order: keys
// only inside objects, ends matching begins.
class JsonWriter {
public:
    // out_ holds no final newline of its own; one is added only here.
    std::string text() const { return out_ + "\n"; }

    JsonWriter &begin_object() { return open('{'); }
    JsonWriter &end_object() { return close('}'); }
    JsonWriter &begin_array() { return open('['); }
    JsonWriter &end_array() { return close(']'); }

    JsonWriter &key(std::string_view k)
    {
        separate();
        quote(k);
        out_ += ": ";
        after_key_ = true;
        return *this;
    }
    JsonWriter &value(std::string_view s)
    {
        separate();
        quote(s);
        return *this;
    }
    JsonWriter &value(const char *s) { return value(std::string_view(s)); }
    JsonWriter &value(double v)
    {
        separate();
        if (!std::isfinite(v)) {
            out_ += "null";
            return *this;
        }
        char buffer[32];
        // std::to_chars with no format gives the shortest text that reads back as the same double,
        // such as 0.1 for 0.1 or 1e+300, and 32 bytes hold any such text.
        out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
        return *this;
    }
    JsonWriter &value(int64_t v)
    {
        separate();
        out_ += std::to_string(v);
        return *this;
    }
    JsonWriter &value(int v) { return value(static_cast<int64_t>(v)); }
    JsonWriter &value(uint64_t v)
    {
        separate();
        out_ += std::to_string(v);
        return *this;
    }
    JsonWriter &value(bool v)
    {
        separate();
        out_ += v ? "true" : "false";
        return *this;
    }
    JsonWriter &null()
    {
        separate();
        out_ += "null";
        return *this;
    }
    // T is taken by value, so a string literal deduces to const char * and reaches the string
    // overload, not bool.
    template <class T>
    JsonWriter &field(std::string_view k, T v)
    {
        key(k);
        return value(v);
    }

private:
    JsonWriter &open(char c)
    {
        separate();
        out_ += c;
        first_.push_back(true);
        return *this;
    }
    JsonWriter &close(char c)
    {
        // A container that got no element closes on its own line, giving {} or []; otherwise the
        // pop comes first, so the newline indents the closing sign to the parent's depth:
        // begin_object, field("a", 1), end_object gives {, then "a": 1 indented two spaces, then }
        // on a line of its own.
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty) newline();
        out_ += c;
        return *this;
    }
    void newline()
    {
        out_ += '\n';
        // Two spaces for each container still open.
        out_.append(2 * first_.size(), ' ');
    }
    void separate()
    {
        // A value after a key takes no comma and no newline: the key already separated it.
        if (after_key_) {
            after_key_ = false;
            return;
        }
        // At the top level nothing is written between values.
        if (first_.empty()) return;
        if (!first_.back()) out_ += ',';
        first_.back() = false;
        newline();
    }
    // Text as a JSON string; bytes that are not UTF-8 become U+FFFD.
    void quote(std::string_view s)
    {
        out_ += '"';
        for (std::size_t i = 0; i < s.size();) {
            const auto u = static_cast<unsigned char>(s[i]);
            if (u == '"' || u == '\\') {
                out_ += '\\';
                out_ += s[i++];
            } else if (u < 0x20 || u == 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", u);
                out_ += escape;
                ++i;
            } else if (u < 0x80) {
                out_ += s[i++];
            } else {
                // An invalid lead byte or a truncated sequence yields 0; only its first byte
                // becomes U+FFFD, and each following stray continuation byte is then replaced in
                // turn.
                const std::size_t length = utf8_length(s.substr(i));
                if (length == 0) {
                    out_ += "\\ufffd";
                    ++i;
                } else {
                    out_.append(s.substr(i, length));
                    i += length;
                }
            }
        }
        out_ += '"';
    }
    // The length of the UTF-8 sequence that starts s, or 0 when it is not one.
    static std::size_t utf8_length(std::string_view s)
    {
        const auto lead = static_cast<unsigned char>(s[0]);
        std::size_t n = 0;
        uint32_t code = 0;
        // C0 and C1 could only start overlong two-byte forms and F5 to FF only code points above
        // U+10FFFF, so they are refused here; the overlong three- and four-byte forms are caught
        // after decoding.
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
        if (s.size() < n) return 0;
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[k]);
            if ((c & 0xC0) != 0x80) return 0;
            code = (code << 6) | (c & 0x3F);
        }
        const bool overlong = (n == 3 && code < 0x800) || (n == 4 && code < 0x10000);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (overlong || surrogate || code > 0x10FFFF) return 0;
        return n;
    }

    std::string out_;
    std::vector<bool> first_;
    bool after_key_ = false;
};

}  // namespace seqsim

#endif
