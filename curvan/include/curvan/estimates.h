// Preparing and finishing the exponential fit: data type, parameter bounds, scaling of the data
// to unit size, starting values, and the scaling of the fitted parameters back to data units.
//
// Model: y = B[0] + sum over i = 1..NumExp of B[2i-1] * exp(-B[2i] * x), B[0] the constant term,
// B[2i-1] amplitudes in Y units, B[2i] rates in reciprocal X units. All operations work on the
// program-wide state and run in the order listed here.
#ifndef TESSORA_CURVAN_ESTIMATES_H
#define TESSORA_CURVAN_ESTIMATES_H

namespace curvan {

// DataType := T1_DATA when some Y from the second point on is below zero, else T2_DATA.
void SetDataType();

// Hands the bounds of B[0..2*NumExp] to the fitting library (all amplitudes before all rates).
void InitialiseBoundaryParameters();

// Divides every Y by the largest Y (at least 0) and returns it.
double ScaleData();

// Divides every X by the last X and returns it.
double ScaleTime();

// Clears DCOffset for T1 data and writes the starting values into B.
void InitFittingParameters();

// Brings the fitted B back to data units: amplitudes (and the constant when fitted) times YScale,
// rates divided by XScale.
void ScaleParametersBack();

}  // namespace curvan

#endif
