// How the monitor reads numbers and switches from its settings file.
#include "vigilo/settings_values.h"

#include <charconv>

namespace vigilo {

// Decimal text with an optional sign, within the range of int; anything else is not a number.
std::optional<int> DecimalInteger(const std::string &text)
{
    const size_t digits = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (text.size() == digits) return std::nullopt;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const char *begin = text.data() + (text[0] == '+' ? 1 : 0);
    const char *end = text.data() + text.size();
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

int ReadInteger(const IniFile &ini, const std::string &section, const std::string &key, int fallback)
{
    const auto text = ini.Value(section, key);
    if (!text) return fallback;
    return DecimalInteger(*text).value_or(fallback);
}

bool ReadBool(const IniFile &ini, const std::string &section, const std::string &key, bool fallback)
{
    const auto text = ini.Value(section, key);
    if (!text || text->empty()) return fallback;
    return (*text)[0] == '1';
}

}  // namespace vigilo
