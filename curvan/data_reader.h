// Reads numbers from the text of a data file the way the fitting tool's loader needs.
//
// Characters with codes 0 to 32 separate numbers; a number is a run of characters above 32. A
// Ctrl-Z (code 26) counts as the end of the file. Lines end at a line feed, a carriage return, or
// both together. A UTF-8 byte-order mark at the very start is not part of the text.
#ifndef TESSORA_CURVAN_DATA_READER_H
#define TESSORA_CURVAN_DATA_READER_H

#include <string_view>

namespace curvan {

class DataReader {
public:
    // The text must outlive the reader.
    explicit DataReader(std::string_view text);

    // True at the physical end of the text or before a Ctrl-Z.
    bool AtEnd() const;

    // Skips separators, line ends included, then reads one number. At the physical end after some
    // separators were skipped, the number reads as 0. A RunError "Invalid input" when the text was
    // at its end before anything was skipped, when a Ctrl-Z is met while skipping, or when the
    // characters read do not form a decimal real.
    double ReadNumber();

    // Skips the rest of the current line and its line end (stops before a Ctrl-Z).
    void SkipLine();

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace curvan

#endif
