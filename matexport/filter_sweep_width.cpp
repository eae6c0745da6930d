// Reads the "SW" line of a digital-filter file.
#include "filter_sweep_width.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

size_t digits_at(const char *s)
{
    size_t n = 0;
    while (isdigit(static_cast<unsigned char>(s[n]))) ++n;
    return n;
}

}  // namespace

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
    return strtod(std::string(text, p).c_str(), nullptr);
}

double sweep_width_from_filter(FilterFile *file)
{
    double sweep_width_hz = 0.0;
    const char *key;
    const char *value;
    while (filter_file_next(file, &key, &value)) {
        if (strcasecmp(key, "SW") == 0) sweep_width_hz = leading_decimal(value);
    }
    return sweep_width_hz;
}
