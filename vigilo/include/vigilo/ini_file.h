// An INI text file that can be read and changed without disturbing what the user wrote in it.
//
// "[Section]" lines open sections, "key=value" lines set keys; section and key names match
// without regard to (ASCII) case, and the first matching section and key count. Names and values
// are read without surrounding spaces and tabs. Changing a key rewrites only that key's line
// (keeping its spelling of the key); a missing key is added after the last key of its section, a
// missing section at the end of the file. Every other line - comments, blank lines, other
// sections and keys, the byte-order mark, the line endings - is written back byte for byte; only a
// last line without a line end gains one when the file is saved. A UTF-8 byte-order mark at the
// start of the file is not part of the first line.
#ifndef VIGILO_INI_FILE_H
#define VIGILO_INI_FILE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vigilo {

class IniFile {
public:
    // A settings file is a few hundred bytes; one larger than this (1 MiB) means nothing sensible
    // and is not read, so that a runaway file cannot hold up or exhaust the program.
    static constexpr std::size_t MaxFileBytes = 1 << 20;

    // Reads the file at path (through symbolic links); a missing file gives an empty document.
    // When the file exists but cannot be read - it is no regular file (a folder, a pipe, a
    // device: never opened in a way that could block), it cannot be opened, or it is larger than
    // MaxFileBytes - the document is empty and ReadFailed() is true.
    static IniFile Load(const std::string &path);
    // A document from text, as if read from a file.
    static IniFile FromText(const std::string &text);

    bool ReadFailed() const { return !readFailure_.empty(); }

    // The value of key in section, or nothing when the section or key is missing.
    std::optional<std::string> Value(const std::string &section, const std::string &key) const;
    void SetValue(const std::string &section, const std::string &key, const std::string &value);

    std::string Text() const;

    // Replaces the file at path with Text(), ended by a line end when its last line has none:
    // through a new file beside it (keeping the old file's permissions) that is flushed to disk and
    // renamed over it, so the old file stays whole and nothing is left behind when writing fails
    // (a full disk, a file-size limit, a folder without write permission). When path is a
    // symbolic link, the file it leads to is replaced and the link stays. Left alone: a file
    // whose document could not be read (so that the user's entries are not lost), a file that is
    // no regular file, and a file the user has made read-only (no write permission bit, or none
    // for this user). Returns false and the reason in error (the system's text, such as
    // "Permission denied", or a sentence saying why the file is left as it is) on failure.
    bool Save(const std::string &path, std::string *error) const;

private:
    struct Line {
        std::string text;    // without its line ending
        std::string ending;  // "\r\n", "\n", "\r" or empty for a last line without one
    };
    enum class Kind { Other, Section, Key };
    // Views into the line's text: valid while the line is unchanged.
    struct Parsed {
        Kind kind = Kind::Other;
        std::string_view name;   // section or key name
        std::string_view value;  // key value
        size_t valueStart = 0;   // where the value starts in the line's text
    };

    Parsed Parse(size_t index) const;
    // The line index of the first section named section, or npos.
    size_t FindSection(const std::string &section) const;
    std::string NewLine() const;

    std::vector<Line> lines_;
    std::string readFailure_;  // why the file could not be read; empty when it was
};

}  // namespace vigilo

#endif
