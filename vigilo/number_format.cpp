// Number texts and rounding of the monitor window.
#include "number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vigilo {

// Takes the floor and looks at the fraction left over, so only an exact .5 goes to the parity
// check: 250.5 has floor 250, which is even, giving 250; 25.5 has floor 25, which is odd, giving
// 26; -2.5 has floor -3, which is odd, giving -2.
double RoundHalfEven(double value)
{
    const double down = std::floor(value);
    const double rest = value - down;
    if (rest < 0.5) return down;
    if (rest > 0.5) return down + 1.0;
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

namespace {

// Replaces only the first '.', which is the one decimal point the callers' texts can hold.
std::string withDecimalPoint(const std::string &text, const std::string &decimalPoint)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return text;
    return text.substr(0, dot) + decimalPoint + text.substr(dot + 1);
}

}  // namespace

std::string FormatGeneral(double value, const std::string &decimalPoint)
{
    if (std::isnan(value)) return "Nan";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    if (value == 0.0) return "0";

    // 15 significant digits, correctly rounded: d.dddddddddddddde±x
    char buffer[40];
    // "%.14e" on the magnitude gives one digit, '.', fourteen digits, 'e' and the signed exponent,
    // so buffer[0], buffer+2 and buffer+17 pick them out. For example, 406.85 gives
    // "4.06850000000000e+02", which becomes digits "40685" and exponent 2.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits;
    digits += buffer[0];
    digits.append(buffer + 2, 14);
    const int exponent = std::atoi(buffer + 17);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text = value < 0 ? "-" : "";
    // Small magnitudes are tested on the value rather than the exponent, so 1.5e-7 becomes
    // "1.5E-7".
    if (exponent >= 15 || std::fabs(value) < 1e-5) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) text += "." + digits.substr(1);
        text += "E" + std::to_string(exponent);
    } else if (exponent >= 0) {
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            // 512 has digits "512" and whole 3, so nothing is padded; 1e14 has digits "1" and
            // whole 15, so fourteen zeros are appended.
            text += digits + std::string(whole - digits.size(), '0');
        } else {
            text += digits.substr(0, whole) + "." + digits.substr(whole);
        }
    } else {
        // 0.00123 has exponent -3, giving "0." followed by two zeros and then "123".
        text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return withDecimalPoint(text, decimalPoint);
}

std::string FormatFixed2(double value, const std::string &decimalPoint)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return withDecimalPoint(buffer, decimalPoint);
}

}  // namespace vigilo
