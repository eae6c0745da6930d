/* Fuzz target for the text of the stand-in's data set. Each input is read as a points file
 * (current.dat) and as a parameters file (current.par). Findings, besides what the sanitizers
 * catch:
 *   - a line read as a point whose two numbers C's strtod does not read wholly, or reads as a
 *     different double (bit for bit): the link must serve what it has always served;
 *   - a count beyond the capacity, or a refused line that lies outside the text;
 *   - a quoted line that is not one line of printable text, or overruns its buffer;
 *   - a parameter value longer than its room or not terminated. */
#include "../../platform/brova/tests/strtod_point_line.h"
#include "brova/data_set_text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kCapacity = 64;

bool same_bits(double a, double b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

void check_lines(const char *text, size_t size)
{
    const char *p = text;
    const char *const end = text + size;
    while (p != end) {
        const char *newline = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        const char *line_end = newline != nullptr ? newline : end;
        double re = 0, im = 0, want_re = 0, want_im = 0;
        if (parse_point_line(p, line_end, &re, &im)) {
            const std::string line(p, line_end);
            if (!strtod_point_line(line, &want_re, &want_im)) __builtin_trap();
            if (!same_bits(re, want_re) || !same_bits(im, want_im)) __builtin_trap();
        }
        p = newline != nullptr ? newline + 1 : end;
    }
}

void check_points(const char *text, size_t size)
{
    double re[kCapacity], im[kCapacity];
    const PointsResult r = parse_points(text, size, kCapacity, re, im);
    if (r.count > kCapacity || r.count < -1) __builtin_trap();
    if (r.count >= 0) return;
    if (r.line_number == 0 || r.line_begin < text || r.line_end > text + size || r.line_begin > r.line_end)
        __builtin_trap();
    char quoted[256];
    memset(quoted, 'x', sizeof quoted);
    quote_line(r.line_begin, r.line_end, quoted, sizeof quoted);
    const size_t length = strnlen(quoted, sizeof quoted);
    if (length == sizeof quoted) __builtin_trap();
    for (size_t i = 0; i < length; ++i)
        if (quoted[i] < 0x20 || quoted[i] > 0x7e) __builtin_trap();
}

void check_parameters(const char *text, size_t size)
{
    for (const char *name : {"sf", "filter", "SF"}) {
        char value[40];
        memset(value, '#', sizeof value);
        if (find_parameter(text, size, name, value, 32)) {
            if (strnlen(value, 32) == 32) __builtin_trap();
            for (size_t i = 32; i < sizeof value; ++i)
                if (value[i] != '#') __builtin_trap();
        } else if (value[0] != '#') {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    check_lines(text, size);
    check_points(text, size);
    check_parameters(text, size);
    return 0;
}
