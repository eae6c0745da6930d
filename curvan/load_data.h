// Loading the X-Y points of a data file into XValues and YValues.
#ifndef TESSORA_CURVAN_LOAD_DATA_H
#define TESSORA_CURVAN_LOAD_DATA_H

#include <string>

namespace curvan {

// The whole text of the file; standard input when the name is empty. A RunError with the file
// error's text ("File not found", "Path not found", "Access denied", "Invalid filename", ...)
// when it cannot be read.
std::string ReadWholeFile(const std::string &fileName);

// Reads X and Y of each point into XValues and YValues from index 0 and sets NumValues. Each line
// gives X then Y; the rest of the line is ignored. A RunError "Invalid input" for a token that is
// not a number or a number missing at the end, "Too many data points ..." when the file holds more
// points than the vectors, and "No data points ..." for a file without any.
void LoadData(const std::string &fileName);

}  // namespace curvan

#endif
