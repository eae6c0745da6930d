// Loading the X-Y points of a data file into XValues and YValues.
#ifndef TESSORA_CURVAN_LOAD_DATA_H
#define TESSORA_CURVAN_LOAD_DATA_H

#include <string>

#include "curvan/data_reader.h"

namespace curvan {

// Reads X and Y of each point into XValues and YValues from index 0 and sets NumValues, from the
// file named fileName, or standard input when it is empty (data_text.h: what is read, and how far).
// Each line gives X then Y; the rest of the line is ignored. A RunError "Invalid input" for a token
// that is not a number or a number missing at the end, "Too many data points ..." at the first
// point beyond what the vectors hold (nothing after it is read), and "No data points ..." for a
// file without any.
void LoadData(const std::string &fileName);

// LoadData's reading of the points, from the text that file reads.
void LoadPoints(DataReader &file);

}  // namespace curvan

#endif
