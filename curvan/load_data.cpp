// Reading the data file into the data vectors.
#include "curvan/load_data.h"

#include "curvan/curvan_state.h"
#include "curvan/data_reader.h"
#include "curvan/data_text.h"
#include "curvan/run_error.h"

namespace curvan {

void LoadPoints(DataReader &file)
{
    std::int32_t counter = 0;
    while (!file.AtEnd()) {
        const double x = file.ReadNumber();
        const double y = file.ReadNumber();
        // The vectors hold indices 0 to MAX_DATA_SIZE; a further point is refused, never stored,
        // and not even the rest of its line is read.
        if (counter > MAX_DATA_SIZE)
            throw RunError("Too many data points: at most " + std::to_string(MAX_DATA_SIZE + 1) +
                           " can be fitted");
        XValues[counter] = x;
        YValues[counter] = y;
        ++counter;
        file.SkipLine();
    }
    NumValues = counter;
    if (NumValues == 0) throw RunError("No data points in the file");
}

void LoadData(const std::string &fileName)
{
    DataText text(fileName);
    DataReader file(text);
    LoadPoints(file);
}

}  // namespace curvan
