// How the monitor reads numbers and switches from its settings file (no GUI code, so that the
// rules can be tested and fuzzed on their own).
#ifndef VIGILO_SETTINGS_VALUES_H
#define VIGILO_SETTINGS_VALUES_H

#include "vigilo/ini_file.h"

#include <optional>
#include <string>

namespace vigilo {

// Decimal text with an optional sign, within the range of int; anything else is not a number.
std::optional<int> DecimalInteger(const std::string &text);

// The key's value as such an integer; the fallback when the key is missing or not a number.
int ReadInteger(const IniFile &ini, const std::string &section, const std::string &key, int fallback);

// A switch: on when the value begins with '1'; the fallback when the key is missing or empty.
bool ReadBool(const IniFile &ini, const std::string &section, const std::string &key, bool fallback);

}  // namespace vigilo

#endif
