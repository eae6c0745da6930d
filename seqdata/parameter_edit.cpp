// Setting parameters in a parameter file's text (parameter_edit.h).
#include "parameter_edit.h"

#include <cctype>

namespace seqdata {
namespace {

// The comparison is ASCII-only and ignores case; the cast to unsigned char keeps std::tolower
// defined for bytes above 127.
bool same_name(const std::string &a, const std::string &b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// A line's name is its first word, running from the end of the leading blanks and tabs to the next
// blank, tab or CR. Every line that matches is rewritten, not just the first. A rewritten line
// keeps its indentation and any trailing CR, but everything after the name is replaced by the
// value. A name that no line matched is appended at the end.
std::string with_parameters(const std::string &text, const std::vector<std::string> &names, const std::string &value)
{
    std::vector<bool> found(names.size(), false);
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const bool has_end = end != std::string::npos;
        if (!has_end) end = text.size();
        std::string line = text.substr(at, end - at);
        const std::size_t word = line.find_first_not_of(" \t");
        const std::size_t word_end = word == std::string::npos ? word : line.find_first_of(" \t\r", word);
        if (word != std::string::npos) {
            const std::string name = line.substr(word, word_end == std::string::npos ? std::string::npos : word_end - word);
            for (std::size_t n = 0; n < names.size(); ++n)
                if (same_name(name, names[n])) {
                    const bool cr = !line.empty() && line.back() == '\r';
                    // The file's own spelling of the name is kept, not the caller's, so "TE" stays
                    // "TE" when names holds "te".
                    line = line.substr(0, word) + name + ' ' + value + (cr ? "\r" : "");
                    found[n] = true;
                }
        }
        out += line;
        if (has_end) out += '\n';
        at = end + 1;
    }
    // A last line that has no newline gets one, so that an appended parameter starts its own line;
    // text that is empty gets nothing before the appended lines.
    if (!out.empty() && out.back() != '\n') out += '\n';
    for (std::size_t n = 0; n < names.size(); ++n)
        if (!found[n]) out += names[n] + ' ' + value + '\n';
    return out;
}

}  // namespace seqdata
