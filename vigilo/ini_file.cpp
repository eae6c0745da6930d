// An INI text file that can be read and changed without disturbing what the user wrote in it.
#include "vigilo/ini_file.h"

#include "fileio/input_file.h"
#include "fileio/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigilo {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
const char *const kCouldNotRead = "the file could not be read, so it is left as it is";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        if (lower(x) != lower(y)) return false;
    }
    return true;
}

}  // namespace

IniFile IniFile::FromText(const std::string &text)
{
    IniFile file;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            file.lines_.push_back({text.substr(start), ""});
            break;
        }
        const size_t endingLength =
            (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
        file.lines_.push_back({text.substr(start, end - start), text.substr(end, endingLength)});
        start = end + endingLength;
    }
    return file;
}

IniFile IniFile::Load(const std::string &path)
{
    // Read as it is, a byte-order mark included: the file is written back with it.
    const FileText file = read_file(path.c_str(), MaxFileBytes, ByteOrderMark::Keep);
    if (file.ok) return FromText(file.text);
    if (!file.opened && (file.error == ENOENT || file.error == ENOTDIR)) return IniFile();
    IniFile failed;
    failed.readFailure_ =
        file.limit_reached ? "the file is larger than 1 MiB, so it is left as it is" : kCouldNotRead;
    return failed;
}

IniFile::Parsed IniFile::Parse(size_t index) const
{
    const std::string_view text = lines_[index].text;
    const size_t skipped = (index == 0 && text.starts_with(kByteOrderMark)) ? kByteOrderMark.size() : 0;
    const std::string_view trimmed = Trim(text.substr(skipped));

    Parsed parsed;
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') return parsed;
    if (trimmed.front() == '[' && trimmed.back() == ']' && trimmed.size() >= 2) {
        parsed.kind = Kind::Section;
        parsed.name = Trim(trimmed.substr(1, trimmed.size() - 2));
        return parsed;
    }
    const size_t equals = text.find('=', skipped);
    if (equals == std::string_view::npos) return parsed;
    parsed.name = Trim(text.substr(skipped, equals - skipped));
    if (parsed.name.empty()) return parsed;
    parsed.kind = Kind::Key;
    parsed.valueStart = equals + 1;
    while (parsed.valueStart < text.size() && IsBlank(text[parsed.valueStart])) ++parsed.valueStart;
    parsed.value = Trim(text.substr(parsed.valueStart));
    return parsed;
}

size_t IniFile::FindSection(const std::string &section) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Parsed p = Parse(i);
        if (p.kind == Kind::Section && SameName(p.name, section)) return i;
    }
    return std::string::npos;
}

std::optional<std::string> IniFile::Value(const std::string &section, const std::string &key) const
{
    const size_t header = FindSection(section);
    if (header == std::string::npos) return std::nullopt;
    for (size_t i = header + 1; i < lines_.size(); ++i) {
        const Parsed p = Parse(i);
        if (p.kind == Kind::Section) break;
        if (p.kind == Kind::Key && SameName(p.name, key)) return std::string(p.value);
    }
    return std::nullopt;
}

std::string IniFile::NewLine() const
{
    // New lines follow the file's own line endings.
    for (const Line &line : lines_)
        if (!line.ending.empty()) return line.ending;
    return "\n";
}

void IniFile::SetValue(const std::string &section, const std::string &key, const std::string &value)
{
    const std::string newLine = NewLine();
    const size_t header = FindSection(section);
    if (header != std::string::npos) {
        size_t insertAfter = header;
        for (size_t i = header + 1; i < lines_.size(); ++i) {
            const Parsed p = Parse(i);
            if (p.kind == Kind::Section) break;
            if (p.kind != Kind::Key) continue;
            if (SameName(p.name, key)) {
                lines_[i].text = lines_[i].text.substr(0, p.valueStart) + value;
                return;
            }
            insertAfter = i;
        }
        if (lines_[insertAfter].ending.empty()) lines_[insertAfter].ending = newLine;
        // A new line ends as the line before it. An ending of its own could join the next line's
        // when the file is read again: a lone "\r" before an empty line's "\n" reads as one "\r\n",
        // and the empty line would be gone.
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAfter) + 1,
                      Line{key + "=" + value, lines_[insertAfter].ending});
        return;
    }

    std::string ending = newLine;
    if (!lines_.empty()) {
        if (lines_.back().ending.empty()) lines_.back().ending = newLine;
        ending = lines_.back().ending;  // as above: "\r" then an empty line's "\n" would join
        if (!Trim(lines_.back().text).empty()) lines_.push_back({"", ending});
    }
    lines_.push_back({"[" + section + "]", ending});
    lines_.push_back({key + "=" + value, ending});
}

std::string IniFile::Text() const
{
    std::string text;
    for (const Line &line : lines_) text += line.text + line.ending;
    return text;
}

bool IniFile::Save(const std::string &path, std::string *error) const
{
    const auto fail = [error](const std::string &reason) {
        if (error) *error = reason;
        return false;
    };
    if (ReadFailed()) return fail(readFailure_);

    // Through a symbolic link the file it leads to is looked at, as the writer below replaces it
    // and leaves the link as it is.
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return fail(std::strerror(errno));
    if (exists && !S_ISREG(old.st_mode)) return fail(kCouldNotRead);
    // Root may write anywhere, so the permission bits count on their own as well.
    if (exists && ((old.st_mode & 0222) == 0 ||
                   (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)))
        return fail("the file is read-only, so it is left as it is");

    // A new file beside the old one (with the old file's permissions, as the writer keeps them);
    // it replaces the old file only once every byte is on disk.
    ReplacementFile out;
    if (!replacement_open(&out, path.c_str())) return fail(replacement_reason(&out, errno));
    std::string text = Text();
    // A text file ends with a line end, so that the last line is a whole line to every reader.
    if (!lines_.empty() && lines_.back().ending.empty()) text += NewLine();
    if (std::fwrite(text.data(), 1, text.size(), out.file) != text.size()) {
        return fail(replacement_reason(&out, errno));
    }
    if (!replacement_close(&out) || !replacement_commit(&out)) return fail(replacement_reason(&out, errno));
    return true;
}

}  // namespace vigilo
