// Reading the points and parameters of the stand-in's data set from their text in memory.
//
// The numbers are read with std::from_chars, which reads the decimal numbers of a data set several
// times faster than strtod and gives the same correctly rounded double for each. Where the two
// differ, strtod's value is kept, as the link has always served it: a value beyond the range of a
// double (from_chars reports it, strtod gives an infinity or a zero) and a NaN with a payload
// ("nan(123)", whose bits strtod keeps).
#include "brova/data_set_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <strings.h>

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

const char *skip_blanks(const char *p, const char *end)
{
    while (p != end && is_blank(*p)) ++p;
    return p;
}

const char *skip_word(const char *p, const char *end)
{
    while (p != end && !is_blank(*p)) ++p;
    return p;
}

bool is_skipped(const char *first, const char *end)
{
    return first == end || *first == '#';
}

// strtod in the C locale, whatever locale the process that loaded the link has chosen.
double strtod_c(const char *text, char **stop)
{
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text, stop, c_locale);
}

// Reads the number that starts at p (no white space before it). Returns the end of the number,
// or nullptr when no number starts there.
const char *read_number(const char *p, const char *end, double *value)
{
    const char *const start = p;
    if (p != end && *p == '+') {
        ++p;  // strtod takes a '+'; from_chars does not, and must not then take a '-'
        if (p != end && *p == '-') return nullptr;
    }
    double read = 0.0;
    const auto [stop, error] = std::from_chars(p, end, read);
    if (error == std::errc::invalid_argument) return nullptr;
    const bool nan_payload = error == std::errc{} && std::isnan(read) && memchr(p, '(', size_t(stop - p));
    if (error == std::errc::result_out_of_range || nan_payload) {
        const std::string token(start, stop);
        char *token_stop = nullptr;
        read = strtod_c(token.c_str(), &token_stop);
        if (token_stop != token.c_str() + token.size()) return nullptr;
    }
    *value = read;
    return stop;
}

}  // namespace

bool parse_point_line(const char *begin, const char *end, double *re, double *im)
{
    const char *p = read_number(skip_blanks(begin, end), end, re);
    if (p == nullptr || p == end || !is_blank(*p)) return false;  // white space between the two
    p = read_number(skip_blanks(p, end), end, im);
    return p != nullptr && skip_blanks(p, end) == end;
}

namespace {

// The common point line ("%.17g %.17g" or the like), read in one pass without looking for its end
// first: a number at the line's start, blanks, a number, blanks, the newline (or the end of the
// text). Reads into *re and *im and gives the start of the next line; gives nullptr for any other
// line, which the general reading then takes (and reads as it always has: a number that from_chars
// does not read as strtod does, a sign '+', a NaN, blanks first, a remark, an error).
const char *read_plain_point_line(const char *p, const char *end, double *re, double *im)
{
    if (p == end || *p == '+') return nullptr;
    const auto [after_re, re_error] = std::from_chars(p, end, *re);
    if (re_error != std::errc{} || std::isnan(*re) || after_re == end || !is_blank(*after_re)) return nullptr;
    p = skip_blanks(after_re, end);
    if (p == end || *p == '+') return nullptr;
    const auto [after_im, im_error] = std::from_chars(p, end, *im);
    if (im_error != std::errc{} || std::isnan(*im)) return nullptr;
    p = skip_blanks(after_im, end);
    if (p == end) return p;
    return *p == '\n' ? p + 1 : nullptr;
}

}  // namespace

PointsResult parse_points(const char *text, size_t size, int32_t capacity, double *real, double *imag)
{
    PointsResult result = {0, false, 0, 0, nullptr, nullptr};
    const char *p = text;
    const char *const end = text + size;
    size_t line_number = 0;
    while (p != end) {
        if (result.count < capacity) {
            // A number cannot run across a newline, so reading it up to the end of the text
            // reads it as reading it up to the end of its line does.
            double re, im;
            if (const char *next = read_plain_point_line(p, end, &re, &im); next != nullptr) {
                ++line_number;
                real[result.count] = re;
                imag[result.count] = im;
                ++result.count;
                p = next;
                continue;
            }
        }
        const char *newline = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        const char *line_end = newline != nullptr ? newline : end;
        ++line_number;
        if (!is_skipped(skip_blanks(p, line_end), line_end)) {
            double re = 0.0;
            double im = 0.0;
            const bool point = parse_point_line(p, line_end, &re, &im);
            if (!point || result.count == capacity) {
                result = {-1, point, line_number, line_number, p, line_end};
                return result;
            }
            real[result.count] = re;
            imag[result.count] = im;
            ++result.count;
        }
        p = newline != nullptr ? newline + 1 : end;
    }
    result.lines = line_number;
    return result;
}

bool find_parameter(const char *text, size_t size, const char *name, char *value, size_t room)
{
    const size_t name_length = strlen(name);
    const char *found = nullptr;
    size_t found_length = 0;
    const char *p = text;
    const char *const end = text + size;
    while (p != end) {
        const char *newline = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        const char *line_end = newline != nullptr ? newline : end;
        const char *key = skip_blanks(p, line_end);
        p = newline != nullptr ? newline + 1 : end;
        if (is_skipped(key, line_end)) continue;
        const char *key_end = skip_word(key, line_end);
        if (size_t(key_end - key) != name_length || strncasecmp(key, name, name_length) != 0) continue;
        const char *word = skip_blanks(key_end, line_end);
        const char *word_end = skip_word(word, line_end);
        if (word == word_end) continue;  // a name without a value is not a parameter the host holds
        found = word;                    // keep reading: the last line of a name counts
        found_length = size_t(word_end - word);
    }
    if (found == nullptr) return false;
    if (found_length > room - 1) found_length = room - 1;
    memcpy(value, found, found_length);
    value[found_length] = '\0';
    return true;
}

void quote_line(const char *begin, const char *end, char *out, size_t size)
{
    constexpr size_t kShownBytes = 60;
    if (size == 0) return;
    while (end != begin && is_blank(end[-1])) --end;
    const bool cut = size_t(end - begin) > kShownBytes;
    if (cut) end = begin + kShownBytes;
    size_t used = 0;
    const auto put = [&](const char *piece) {
        const size_t length = strlen(piece);
        if (used + length >= size) return false;
        memcpy(out + used, piece, length);
        used += length;
        return true;
    };
    out[0] = '\0';
    bool fits = put("\"");
    for (const char *c = begin; fits && c != end; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        char piece[5] = {static_cast<char>(byte), '\0'};
        if (byte == '"' || byte == '\\')
            snprintf(piece, sizeof piece, "\\%c", byte);
        else if (byte < 0x20 || byte > 0x7e)
            snprintf(piece, sizeof piece, "\\x%02X", byte);
        fits = put(piece);
    }
    if (fits && cut) fits = put("...");
    if (fits) put("\"");
    out[used] = '\0';
}
