// The fitting tool's constants and its program-wide state, alive for one run.
#ifndef TESSORA_CURVAN_STATE_H
#define TESSORA_CURVAN_STATE_H

#include <cstdint>
#include <string>

#include "tpmath/tpmath.h"

namespace curvan {

constexpr int MAX_DATA_SIZE = 262144;                 // upper index of the data vectors
constexpr int MAX_PARAMETERS = 20;                    // upper index of B and of both dimensions of V
constexpr int T1_DATA = 1;                            // some Y from the second point on is below zero
constexpr int T2_DATA = 2;                            // no Y from the second point on is below zero
constexpr int MAX_EXPONENTIALS = MAX_PARAMETERS / 2;  // B[0..20] holds a constant and 10 exponentials

extern PVector XValues;         // X of each point, from index 0
extern PVector YValues;         // Y of each point, from index 0
extern std::int32_t NumValues;  // number of points read
extern PVector B;               // fit parameters: constant, then amplitude and rate of each exponential
extern PMatrix V;               // written by the fit, not read
extern std::int32_t NumExp;     // number of exponentials
extern bool DCOffset;           // fit a constant term
extern std::string Algorithm;   // the /a value, lower-cased
extern TOptAlgo OptAlgo;        // optimiser handed to the fit
extern std::int32_t NumIter;    // iteration limit
extern double Tol;              // convergence tolerance
extern std::int32_t DataType;   // T1_DATA or T2_DATA
extern double YScale;           // largest Y, by which Y was divided
extern double XScale;           // last X, by which X was divided

}  // namespace curvan

#endif
