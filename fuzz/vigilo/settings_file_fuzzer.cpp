/* Fuzz target for Vigilo's settings file. Each input is a settings file, loaded as the monitor
 * loads it; it must come back byte for byte as read. Every value the monitor reads is read with
 * its rules, and the integers are checked against a plain conversion. Then the keys the monitor
 * saves are set one at a time, and after each the text must differ from the one before only as a
 * change of that key allows: the key's line with a new value after its "=", or the key added (with
 * its section header and a blank line when the section is missing), the line before gaining a
 * line end when it had none. Every other line stays byte for byte. Saving must write exactly the
 * text, with a line end added when its last line has none (the file's first line end, or "\n"),
 * and reading it again must give the values set. A file beyond the size limit is not read. */
#include "vigilo/ini_file.h"
#include "vigilo/settings_values.h"

#include "../common/fast_scratch_folder.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vigilo::IniFile;

void require(bool holds)
{
    if (!holds) __builtin_trap();
}

const std::string &settings_path()
{
    static const std::string path = [] {
        std::string pattern = fuzzcommon::scratch_folder() + "/vigilo-fuzz.XXXXXX";
        char *name = pattern.data();
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Line {
    std::string text;
    std::string ending;
    bool operator==(const Line &) const = default;
};

// Lines end at "\r\n", "\n" or "\r"; the last one may have no ending.
std::vector<Line> split(const std::string &text)
{
    std::vector<Line> lines;
    Line line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line.text += c;
            continue;
        }
        line.ending = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : std::string(1, c);
        i += line.ending.size() - 1;
        lines.push_back(line);
        line = Line{};
    }
    if (!line.text.empty()) lines.push_back(line);
    return lines;
}

std::string lower(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}

std::string trim(const std::string &text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The text after setting key in section to value may differ from the text before only as that change allows.
void require_only_the_key_changed(const std::string &before, const std::string &after,
                                  const std::string &section, const std::string &key,
                                  const std::string &value)
{
    const std::vector<Line> a = split(before), b = split(after);
    require(b.size() >= a.size() && b.size() <= a.size() + 3);
    size_t same_front = 0;
    while (same_front < a.size() && a[same_front] == b[same_front]) ++same_front;
    size_t same_back = 0;
    while (same_back < a.size() - same_front && a[a.size() - 1 - same_back] == b[b.size() - 1 - same_back])
        ++same_back;
    const size_t changed_old = a.size() - same_front - same_back;
    const size_t changed_new = b.size() - same_front - same_back;

    if (b.size() == a.size()) {
        // Nothing (the same value again) or one line rewritten in place.
        require(changed_old <= 1);
        if (changed_old == 0) return;
        const Line &old_line = a[same_front], &new_line = b[same_front];
        require(old_line.ending == new_line.ending);
        require(new_line.text.size() >= value.size());
        const size_t kept = new_line.text.size() - value.size();
        require(kept <= old_line.text.size() && new_line.text.compare(0, kept, old_line.text, 0, kept) == 0);
        require(new_line.text.compare(kept, std::string::npos, value) == 0);
        const size_t equals = old_line.text.find('=');
        require(equals != std::string::npos && equals < kept);
        require(old_line.text.find_first_not_of(" \t", equals + 1) >= kept || kept == old_line.text.size());
        // The line is the key's own (a byte-order mark may open the file's first line).
        std::string name = old_line.text.substr(0, equals);
        if (same_front == 0 && name.compare(0, 3, "\xEF\xBB\xBF") == 0) name.erase(0, 3);
        require(lower(trim(name)) == lower(key));
        return;
    }

    // Lines added: at most one old line (the last, which gains a line end) is in the changed run.
    require(changed_old <= 1);
    size_t at = same_front;
    if (changed_old == 1) {
        require(a[at].text == b[at].text && a[at].ending.empty() && !b[at].ending.empty());
        ++at;
    }
    std::vector<Line> added(b.begin() + static_cast<std::ptrdiff_t>(at),
                            b.begin() + static_cast<std::ptrdiff_t>(same_front + changed_new));
    require(!added.empty() && added.back().text == key + "=" + value);
    for (const Line &line : added) require(!line.ending.empty());
    if (added.size() >= 2) require(added[added.size() - 2].text == "[" + section + "]");
    if (added.size() == 3) require(added[0].text.empty());
}

// DecimalInteger against a plain conversion: a value exactly for [+-]digits within int.
void require_integer_rule(const std::string &text)
{
    const std::optional<int> value = vigilo::DecimalInteger(text);
    const size_t sign = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    bool digits = text.size() > sign;
    for (size_t i = sign; i < text.size(); ++i) digits = digits && text[i] >= '0' && text[i] <= '9';
    if (!digits) {
        require(!value);
        return;
    }
    errno = 0;
    const long long plain = std::strtoll(text.c_str(), nullptr, 10);
    const bool fits = errno == 0 && plain >= INT32_MIN && plain <= INT32_MAX;
    require(fits ? (value && *value == plain) : !value);
}

struct Setting {
    std::string section, key;
};

// The keys the monitor reads.
std::vector<Setting> read_keys()
{
    std::vector<Setting> keys = {{"Layout", "Left"},    {"Layout", "Top"},      {"Layout", "Height"},
                                 {"Layout", "Width"},   {"Options", "Time"},    {"Options", "Heater"},
                                 {"Options", "Magnet"}, {"Layout", "Maximized"}};
    for (int k = 1; k <= 8; ++k) keys.push_back({"Options", "ADC" + std::to_string(k)});
    for (int bit = 2; bit <= 5; ++bit) keys.push_back({"PORTC", std::to_string(bit)});
    for (int k = 0; k < 8; ++k) keys.push_back({"ADC", std::to_string(k)});
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    {
        std::ofstream out(settings_path(), std::ios::binary | std::ios::trunc);
        out << input;
        if (!out) std::abort();
    }
    IniFile ini = IniFile::Load(settings_path());
    if (size > IniFile::MaxFileBytes) {
        require(ini.ReadFailed() && ini.Text().empty());
        return 0;
    }
    require(!ini.ReadFailed() && ini.Text() == input);

    static const std::vector<Setting> keys = read_keys();
    for (const Setting &s : keys) {
        if (const auto text = ini.Value(s.section, s.key)) {
            require(trim(*text) == *text);
            require_integer_rule(*text);
        }
        vigilo::ReadInteger(ini, s.section, s.key, 7);
        vigilo::ReadBool(ini, s.section, s.key, false);
    }

    // What the monitor saves: the window's place and size (any int), the time and the switches.
    int32_t left = 0;
    if (size >= 4) std::memcpy(&left, data + size - 4, sizeof left);
    std::vector<std::pair<Setting, std::string>> saved = {{{"Layout", "Left"}, std::to_string(left)},
                                                          {{"Layout", "Top"}, "-40"},
                                                          {{"Layout", "Width"}, "500"},
                                                          {{"Layout", "Height"}, "400"},
                                                          {{"Options", "Time"}, "360"},
                                                          {{"Options", "Heater"}, "1"},
                                                          {{"Options", "Magnet"}, "0"}};
    for (int k = 1; k <= 8; ++k) saved.push_back({{"Options", "ADC" + std::to_string(k)}, k % 2 ? "1" : "0"});
    for (const auto &[s, value] : saved) {
        const std::string before = ini.Text();
        ini.SetValue(s.section, s.key, value);
        require_only_the_key_changed(before, ini.Text(), s.section, s.key, value);
        require(ini.Value(s.section, s.key) == value);
    }

    std::string error;
    require(ini.Save(settings_path(), &error));
    const std::string text = ini.Text(), written = file_bytes(settings_path());
    require(written.compare(0, text.size(), text) == 0);
    const std::string added = written.substr(text.size());
    if (text.back() == '\n' || text.back() == '\r') {
        require(added.empty());
    } else {
        const size_t first_end = text.find_first_of("\r\n");
        const std::string first_ending =
            first_end == std::string::npos
                ? "\n"
                : (text.compare(first_end, 2, "\r\n") == 0 ? "\r\n" : text.substr(first_end, 1));
        require(added == first_ending);
    }
    const IniFile again = IniFile::Load(settings_path());
    for (const auto &[s, value] : saved) require(again.Value(s.section, s.key) == value);
    return 0;
}
