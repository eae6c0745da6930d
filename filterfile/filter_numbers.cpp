// The number rules of filter-file values (filter_numbers.h).
#include "filterfile/filter_numbers.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Copies the value up to its first carriage return (or its end) into out[size], cut to size - 1
// bytes: a value from a filter file holds at most 127.
void value_before_return(const char *value, char *out, size_t size)
{
    size_t length = strcspn(value, "\r");
    if (length > size - 1) length = size - 1;
    memcpy(out, value, length);
    out[length] = '\0';
}

constexpr size_t kValueBytes = 128;  // a filter line's piece, with room for the NUL

size_t digits_at(const char *s)
{
    size_t n = 0;
    while (isdigit(static_cast<unsigned char>(s[n]))) ++n;
    return n;
}

}  // namespace

int32_t filter_integer(const char *value)
{
    char text[kValueBytes];
    value_before_return(value, text, sizeof text);
    const long long n = strtoll(text, nullptr, 10);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

double filter_real(const char *value)
{
    char text[kValueBytes];
    value_before_return(value, text, sizeof text);
    return strtod(text, nullptr);
}

double leading_decimal(const char *text)
{
    while (isspace(static_cast<unsigned char>(*text))) ++text;
    const char *p = text;
    if (*p == '+' || *p == '-') ++p;
    size_t whole = digits_at(p);
    p += whole;
    size_t fraction = 0;
    if (*p == '.') {
        fraction = digits_at(p + 1);
        p += 1 + fraction;
    }
    if (whole + fraction == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (size_t exponent = digits_at(q); exponent > 0) p = q + exponent;
    }
    // Only the matched decimal text reaches strtod, which would also take "inf", "nan" and hex.
    // A decimal number longer than a filter line cannot come from one; it is read by its first
    // 127 characters.
    char number[kValueBytes];
    size_t length = static_cast<size_t>(p - text);
    if (length > sizeof number - 1) length = sizeof number - 1;
    memcpy(number, text, length);
    number[length] = '\0';
    return strtod(number, nullptr);
}
