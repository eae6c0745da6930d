// Option check, option look-up and the number conversions of the command line.
#include "curvan/options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "curvan/run_error.h"

namespace curvan {
namespace {

// Goes through unsigned char so that bytes above 127 never reach std::tolower as negative values,
// which it does not accept.
char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string InvalidOption(int position, const std::string &text)
{
    return "Invalid option at position " + std::to_string(position) + ": \"" + text + "\"";
}

std::string NeedsArgument(int position, char letter)
{
    return "Option at position " + std::to_string(position) +
           " needs an argument : " + std::string(1, letter);
}

// Index in args of the last argument that is "/" and the letter, or -1.
int FindOption(const std::vector<std::string> &args, char letter)
{
    // Searches from the end, so the last occurrence wins; only an argument of exactly two
    // characters matches, so "/dh" is never found for 'd' or 'h'.
    for (int i = static_cast<int>(args.size()) - 1; i >= 0; --i) {
        const std::string &a = args[i];
        if (a.size() == 2 && a[0] == '/' && Lower(a[1]) == Lower(letter)) return i;
    }
    return -1;
}

}  // namespace

std::string CheckOptions(const std::vector<std::string> &args, const std::string &shortOptions)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        const int position = static_cast<int>(i) + 1;
        // The file name, option values and empty arguments do not begin with '/' and are passed
        // over.
        if (a.empty() || a[0] != '/') continue;
        if (a.size() == 1) return InvalidOption(position, a);
        // A long form is reported by its name alone: "//iter=5" gives "iter"; without '=' find
        // returns npos and substr takes the rest, so "//help" gives "help".
        if (a[1] == '/') return InvalidOption(position, a.substr(2, a.find('=', 2) - 2));
        // Letters may be grouped after one '/', as "/dh", each checked in turn; a letter that
        // takes a value must be the group's last.
        for (std::size_t j = 1; j < a.size(); ++j) {
            const char c = Lower(a[j]);
            const std::string::size_type at = shortOptions.find(c);
            // ':' is refused by itself, since find would otherwise match a ':' in shortOptions;
            // the letter is reported lower-cased.
            if (c == ':' || at == std::string::npos) return InvalidOption(position, std::string(1, c));
            const bool takesValue = at + 1 < shortOptions.size() && shortOptions[at + 1] == ':';
            if (!takesValue) continue;
            const bool last = j + 1 == a.size();
            const bool valueFollows = i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '/';
            if (!last || !valueFollows) return NeedsArgument(position, c);
            // Skipping the value keeps it from being read as a further option.
            ++i;  // the value is consumed, not examined
            break;
        }
    }
    return "";
}

bool HasOption(const std::vector<std::string> &args, char letter)
{
    return FindOption(args, letter) >= 0;
}

std::string GetOptionValue(const std::vector<std::string> &args, char letter)
{
    const int at = FindOption(args, letter);
    if (at < 0 || at + 1 >= static_cast<int>(args.size())) return "";
    const std::string &value = args[at + 1];
    // A value beginning with '-' reads as missing, as if nothing followed the option.
    return !value.empty() && value[0] == '-' ? "" : value;
}

std::int32_t StrToInt(const std::string &text)
{
    std::size_t k = 0;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    // An empty text or a lone sign has no digits and is refused.
    if (k == text.size()) throw RunError("\"" + text + "\" is an invalid integer");
    std::int64_t value = 0;
    for (; k < text.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k])))
            throw RunError("\"" + text + "\" is an invalid integer");
        value = value * 10 + (text[k] - '0');
        // The cap of INT32_MAX + 1 lets "-2147483648" through while keeping the 64-bit sum far
        // from overflow; the same magnitude without the sign is refused below.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            throw RunError("\"" + text + "\" is an invalid integer");
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        throw RunError("\"" + text + "\" is an invalid integer");
    return static_cast<std::int32_t>(value);
}

const char *ReadDecimalReal(const char *first, const char *last, double &value)
{
    // from_chars reads the point as the decimal separator whatever the locale and takes a "-", but
    // no "+"; it also takes "inf" and "nan", which are not numbers here: a digit or the point must
    // follow the sign.
    const char *number = first != last && *first == '+' ? first + 1 : first;
    // A '-' counts only as the first character, so "+-1" leaves digits on the '-' and is refused.
    const char *digits = number != last && *number == '-' && number == first ? number + 1 : number;
    if (digits == last || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.'))
        return nullptr;
    double v = 0.0;
    const auto [end, error] = std::from_chars(number, last, v);
    if (error == std::errc::result_out_of_range) {
        // Beyond a double either way; strtod tells too large (refused) from too small (zero).
        const std::string copy(first, end);
        v = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(v)) return nullptr;
    } else if (error != std::errc()) {
        return nullptr;
    }
    // value is written only on success; on null it is left as it was.
    value = v;
    return end;
}

bool ParseDecimalReal(std::string_view text, double &value)
{
    double v = 0.0;
    const char *end = ReadDecimalReal(text.data(), text.data() + text.size(), v);
    // A null end never equals the end of the text, so a failed read and trailing characters are
    // both refused.
    if (end != text.data() + text.size()) return false;
    value = v;
    return true;
}

double StrToFloat(const std::string &text)
{
    double value = 0.0;
    if (!ParseDecimalReal(text, value)) throw RunError("\"" + text + "\" is an invalid float");
    return value;
}

}  // namespace curvan
