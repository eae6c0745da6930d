// Loading the X-Y points of a data file into XValues and YValues.
#ifndef TESSORA_CURVAN_LOAD_DATA_H
#define TESSORA_CURVAN_LOAD_DATA_H

#include <cstddef>
#include <string>
#include <string_view>

namespace curvan {

// The whole text of the file, read at once; standard input when the name is empty. A RunError
// with the file error's text ("File not found", "Path not found", "Access denied", "Invalid
// filename", ...) when it cannot be read.
//
// A regular file is read into pages reserved for it in one go, as many as its length needs: a
// file of a quarter of a million points is some 7 MB, and faulting its pages in one by one, and
// clearing them before the read fills them, cost as much as reading them.
class WholeFile {
public:
    explicit WholeFile(const std::string &fileName);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    std::string_view Text() const { return {data_, size_}; }

private:
    void ReadFrom(int fd);

    char *pages_ = nullptr;  // the reserved pages, or null
    std::size_t reserved_ = 0;
    std::string grown_;  // the text of a pipe or terminal, of no known length
    const char *data_ = nullptr;
    std::size_t size_ = 0;
};

// Reads X and Y of each point into XValues and YValues from index 0 and sets NumValues. Each line
// gives X then Y; the rest of the line is ignored. A RunError "Invalid input" for a token that is
// not a number or a number missing at the end, "Too many data points ..." when the file holds more
// points than the vectors, and "No data points ..." for a file without any.
void LoadData(const std::string &fileName);

}  // namespace curvan

#endif
