// The text of the data file, read as far as the loader needs it: from the file named on the
// command line, which must be a regular file, or from standard input, whatever that is.
//
// A device or a FIFO is never read by name: a device may never end (/dev/zero) and opening a FIFO
// waits for a writer. Standard input may be a pipe or a device all the same, so every source is
// read in pieces, only as far as the loader asks (it stops at the first point beyond what the
// data vectors hold), and never beyond MAX_TEXT_BYTES: far more than the text of the most points
// the vectors hold, even with long lines, and a bound on a stream of nothing but blanks.
//
// The text lies in pages reserved for it in one go and filled piece by piece. A file of a quarter
// of a million points is some 7 MB; faulting its pages in one by one while the read fills them, and
// clearing each before it is filled, cost as much as the read itself, so each piece's pages are
// made present before it is read. A program that reads many files, one after another, keeps those
// pages (TextPages) and has each file's text read into them: reserving pages, making them present
// and giving them back, file by file, cost more than reading small files.
#ifndef TESSORA_CURVAN_DATA_TEXT_H
#define TESSORA_CURVAN_DATA_TEXT_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "curvan/data_reader.h"

namespace curvan {

// 64 MiB: some 250 bytes a point for the most points the data vectors hold.
constexpr std::size_t MAX_TEXT_BYTES = std::size_t{64} << 20;

// The pages a text is read into: MAX_TEXT_BYTES + 1 reserved (one byte beyond shows a text too
// long), made present from the start as far as texts have needed. One DataText at a time reads
// into them; those made present stay so for the next.
class TextPages {
public:
    TextPages();  // a RunError "Out of memory" when the pages cannot be reserved
    ~TextPages();
    TextPages(const TextPages &) = delete;
    TextPages &operator=(const TextPages &) = delete;

private:
    friend class DataText;
    char *pages_ = nullptr;
    std::size_t reserved_ = 0;
    std::size_t present_ = 0;  // made present, from the start
};

class DataText : public DataReader::Source {
public:
    // Opens fileName, or standard input when it is empty. A RunError with the file error's text
    // ("File not found", "Path not found", "Access denied", "Invalid filename", ...) when the file
    // cannot be opened, and "The data file is a folder/device/FIFO/socket, not a regular file" when
    // it is not a regular file. pieceBytes is the most read in one go (a multiple of the page size).
    explicit DataText(const std::string &fileName, std::size_t pieceBytes = std::size_t{1} << 20);
    // The same, the text read into pages (which must outlive this text and serve no other
    // meanwhile).
    DataText(const std::string &fileName, TextPages &pages, std::size_t pieceBytes = std::size_t{1} << 20);
    ~DataText() override;
    DataText(const DataText &) = delete;
    DataText &operator=(const DataText &) = delete;

    // Lengthens text to all that has been read and reads on when nothing more is there. A RunError
    // "The data file is too long ..." when the text would go beyond MAX_TEXT_BYTES, or the
    // file error's text when a read fails.
    bool More(std::string_view &text) override;

private:
    void Open(const std::string &fileName);
    void ReadPiece();

    int fd_ = -1;
    bool ownsFd_ = false;
    bool regular_ = false;  // a regular file: pieces are filled whole, sized by what is left of it
    std::size_t left_ = 0;  // of a regular file, the bytes expected after those read
    bool ended_ = false;    // the end of the file or stream was met
    std::size_t pieceBytes_;
    std::unique_ptr<TextPages> ownPages_;  // when no pages were given
    TextPages *pages_ = nullptr;           // ownPages_, or the pages given
    std::size_t read_ = 0;     // bytes read
    std::size_t shown_ = 0;    // bytes handed to the reader
};

}  // namespace curvan

#endif
