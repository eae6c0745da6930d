// The fitting tool's program-wide state.
#include "curvan/curvan_state.h"

namespace curvan {

// These stay null until CreateArrays sizes them, and DestroyArrays releases them.
PVector XValues = nullptr;
PVector YValues = nullptr;
std::int32_t NumValues = 0;
PVector B = nullptr;
PMatrix V = nullptr;
std::int32_t NumExp = 1;
bool DCOffset = false;
std::string Algorithm;
TOptAlgo OptAlgo = NL_MARQ;
std::int32_t NumIter = 1000;
double Tol = 1e-20;
// SetDataType overwrites this once the data are loaded.
std::int32_t DataType = T2_DATA;
double YScale = 1.0;
double XScale = 1.0;

}  // namespace curvan
