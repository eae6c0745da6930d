/* A small streaming JSON writer: objects, arrays, keys and values with commas placed for the
 * caller, strings escaped, numbers in their shortest exact form (non-finite numbers as null). */
#ifndef SEQDUMP_JSON_WRITER_H
#define SEQDUMP_JSON_WRITER_H

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string_view>
#include <vector>

namespace seqdump {

// Keeps one flag per open object or array, true until that container has its first element, plus a
// flag set between a key and its value. Calls must be balanced, with each end matching an earlier
// begin. For example, begin_object, key("a"), value(1), key("b") writes {"a":1,"b": with the comma
// placed by separate().
class JsonWriter {
public:
    explicit JsonWriter(std::ostream &out) : out_(out) {}

    JsonWriter &begin_object() { return open('{'); }
    JsonWriter &end_object() { return close('}'); }
    JsonWriter &begin_array() { return open('['); }
    JsonWriter &end_array() { return close(']'); }

    JsonWriter &key(std::string_view name)
    {
        separate();
        string(name);
        out_ << ':';
        after_key_ = true;
        return *this;
    }

    JsonWriter &value(std::string_view text)
    {
        separate();
        string(text);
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
    JsonWriter &value(double number)
    {
        separate();
        // JSON has no NaN or infinity, so these are written as null.
        if (!std::isfinite(number)) {
            out_ << "null";
            return *this;
        }
        // to_chars without a format gives the shortest text that reads back as the same double.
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

    // T is taken by value and handed to the matching value overload; a std::string converts to
    // string_view there.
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
    // Writes no separator, so the closing bracket follows the last element directly.
    JsonWriter &close(char bracket)
    {
        first_.pop_back();
        out_ << bracket;
        return *this;
    }
    // A value right after a key gets no comma and leaves the container's flag alone, because key()
    // already handled it. Otherwise the first element of a container clears its flag and each
    // later element gets a leading comma. At top level, nothing is written.
    void separate()
    {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (!first_.empty()) {
            if (!first_.back()) out_ << ',';
            first_.back() = false;
        }
    }
    void string(std::string_view text)
    {
        out_ << '"';
        for (const char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out_ << '\\' << c;
            } else if (u < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                out_ << escaped;
            } else {
                out_ << c;
            }
        }
        out_ << '"';
    }

    std::ostream &out_;
    std::vector<bool> first_;
    bool after_key_ = false;
};

}  // namespace seqdump

#endif
