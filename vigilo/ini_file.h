// An INI text file that can be read and changed without disturbing what the user wrote in it.
//
// "[Section]" lines open sections, "key=value" lines set keys; section and key names match
// without regard to (ASCII) case, and the first matching section and key count. Names and values
// are read without surrounding spaces and tabs. Changing a key rewrites only that key's line
// (keeping its spelling of the key); a missing key is added after the last key of its section, a
// missing section at the end of the file. Every other line - comments, blank lines, other
// sections and keys, the byte-order mark, the line endings - is written back byte for byte.
#ifndef VIGILO_INI_FILE_H
#define VIGILO_INI_FILE_H

#include <optional>
#include <string>
#include <vector>

namespace vigilo {

class IniFile {
public:
    // Reads the file at path; a missing file gives an empty document. When the file exists but
    // cannot be read, the document is empty and ReadFailed() is true.
    static IniFile Load(const std::string &path);
    // A document from text, as if read from a file.
    static IniFile FromText(const std::string &text);

    bool ReadFailed() const { return readFailed_; }

    // The value of key in section, or nothing when the section or key is missing.
    std::optional<std::string> Value(const std::string &section, const std::string &key) const;
    void SetValue(const std::string &section, const std::string &key, const std::string &value);

    std::string Text() const;

    // Replaces the file at path with Text(): through a new file beside it (keeping the old file's
    // permissions) that is flushed to disk and renamed over path, so the old file stays whole and
    // nothing is left behind when writing fails (a full disk, a file-size limit, a folder without
    // write permission, a folder of that name). A document whose file could not be read is never
    // saved, so that the user's entries are not lost. Returns false and the reason in error (the
    // system's text, such as "Permission denied") on failure.
    bool Save(const std::string &path, std::string *error) const;

private:
    struct Line {
        std::string text;    // without its line ending
        std::string ending;  // "\r\n", "\n", "\r" or empty for a last line without one
    };
    enum class Kind { Other, Section, Key };
    struct Parsed {
        Kind kind = Kind::Other;
        std::string name;       // section or key name
        std::string value;      // key value
        size_t valueStart = 0;  // where the value starts in the line's text
    };

    Parsed Parse(size_t index) const;
    // The line index of the first section named section, or npos.
    size_t FindSection(const std::string &section) const;
    std::string NewLine() const;

    std::vector<Line> lines_;
    bool readFailed_ = false;
};

}  // namespace vigilo

#endif
