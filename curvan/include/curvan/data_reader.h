// Reads numbers from the text of a data file the way the fitting tool's loader needs.
//
// Characters with codes 0 to 32 separate numbers; a number is a run of characters above 32. A
// Ctrl-Z (code 26) counts as the end of the file. Lines end at a line feed, a carriage return, or
// both together. A UTF-8 byte-order mark at the very start is not part of the text.
//
// The text may arrive in pieces (a file read as far as the loader gets, a pipe): the reader asks its
// source for more only where the text read so far cannot decide, so a run stops reading where the
// loader stops, and every piece gives the same numbers as the whole text at once.
#ifndef TESSORA_CURVAN_DATA_READER_H
#define TESSORA_CURVAN_DATA_READER_H

#include <cstddef>
#include <string_view>

namespace curvan {

class DataReader {
public:
    // Where the text comes from when it is read in pieces.
    class Source {
    public:
        virtual ~Source() = default;
        // Lengthens text by at least one character, keeping what it held at the same address, and
        // returns true; false at the end of the text. May raise a RunError (a read error, a text
        // beyond what is read).
        virtual bool More(std::string_view &text) = 0;
    };

    // The whole text at once; it must outlive the reader.
    explicit DataReader(std::string_view text);
    // The text of source, read as far as the reading needs; source must outlive the reader.
    explicit DataReader(Source &source);

    // True at the physical end of the text or before a Ctrl-Z.
    bool AtEnd();

    // Skips separators, line ends included, then reads one number. At the physical end after some
    // separators were skipped, the number reads as 0. A RunError "Invalid input" when the text was
    // at its end before anything was skipped, when a Ctrl-Z is met while skipping, or when the
    // characters read do not form a decimal real.
    double ReadNumber();

    // Skips the rest of the current line and its line end (stops before a Ctrl-Z).
    void SkipLine();

private:
    // Asks the source for more text; false at its end (always, for a whole text).
    bool More();
    void SkipByteOrderMark();
    // Reads on until the run of non-separators that begins at from ends within the text, or the
    // text ends.
    void ReadToEndOfRun(std::size_t from);

    std::string_view text_;
    Source *source_ = nullptr;
    std::size_t at_ = 0;
};

}  // namespace curvan

#endif
