// Data type, bounds, scaling and starting values of the exponential fit.
#include "curvan/estimates.h"

#include "checked_float.h"
#include "curvan/curvan_state.h"
#include "curvan/run_error.h"

namespace curvan {

void SetDataType()
{
    DataType = T2_DATA;
    for (std::int32_t i = 1; i <= NumValues - 1; ++i) {
        if (!(YValues[i] >= 0)) DataType = T1_DATA;
    }
}

void InitialiseBoundaryParameters()
{
    // Bounds on the scaled data: amplitudes of recovery curves may be negative, and their rates
    // are left nearly free; decays keep both at or above zero.
    double TA_MIN = 0, TA_MAX = 100, TC_MIN = 0, TC_MAX = 1000000;
    if (DataType == T1_DATA) {
        TA_MIN = -100;
        TA_MAX = 100;
        TC_MIN = -1000000;
        TC_MAX = 1000000;
    }
    SetParamBounds(0, 0, TA_MAX);
    for (std::int32_t i = 1; i <= NumExp; ++i)
        SetParamBounds(static_cast<unsigned char>(2 * i - 1), TA_MIN, TA_MAX);
    for (std::int32_t i = 1; i <= NumExp; ++i)
        SetParamBounds(static_cast<unsigned char>(2 * i), TC_MIN, TC_MAX);
}

double ScaleData()
{
    double MaxY = 0;
    for (std::int32_t i = 0; i <= NumValues - 1; ++i) {
        if (YValues[i] > MaxY) MaxY = YValues[i];
    }
    try {
        for (std::int32_t i = 0; i <= NumValues - 1; ++i) YValues[i] = Divide(YValues[i], MaxY);
    } catch (const RunError &fault) {
        throw RunError(fault.what(), MaxY == 0
                                         ? "No Y is above zero, and every Y is divided by the largest Y."
                                         : "A Y divided by the largest Y is beyond a double.");
    }
    return MaxY;
}

double ScaleTime()
{
    const double MaxX = XValues[NumValues - 1];
    const double Factor = MaxX;
    try {
        for (std::int32_t i = 0; i <= NumValues - 1; ++i) XValues[i] = Divide(XValues[i], Factor);
    } catch (const RunError &fault) {
        // The points are taken in the order of the file: descending X ends at the smallest.
        throw RunError(
            fault.what(),
            Factor == 0
                ? "Every X is divided by the last X, which is 0: list the points in order of rising X."
                : "An X divided by the last X is beyond a double.");
    }
    return Factor;
}

void InitFittingParameters()
{
    if (DataType == T1_DATA) DCOffset = false;
    B[0] = DCOffset ? YValues[NumValues - 1] : 0;
    double InitialInt;
    try {
        InitialInt = Divide(YValues[0], NumExp);
    } catch (const RunError &fault) {
        throw RunError(fault.what(),
                       "The starting amplitude is the first Y divided by the number of exponentials, "
                       "and /e 0 asks for none.");
    }
    double InitialTC;
    if (DataType == T1_DATA) {
        InitialTC = 20;
    } else {
        // The first point whose Y has fallen below 1/2.718 of the first Y, or the last point.
        std::int32_t I = 0;
        while (I < NumValues - 1 && !(YValues[I] < YValues[0] / 2.718)) ++I;
        try {
            InitialTC = Divide(1, XValues[I]);
        } catch (const RunError &fault) {
            throw RunError(fault.what(),
                           std::string("The starting rate is 1 over the X of the first point below "
                                       "1/2.718 of the first Y, and that X is ") +
                               (XValues[I] == 0 ? "0." : "too small."));
        }
    }
    for (std::int32_t i = 1; i <= 2 * NumExp; ++i) B[i] = i % 2 == 1 ? InitialInt : InitialTC;
    B[4] = InitialTC * 0.8;
    B[6] = InitialTC * 1.2;
    B[8] = InitialTC * 0.6;
}

void ScaleParametersBack()
{
    if (DCOffset) B[0] = Multiply(B[0], YScale);
    for (std::int32_t i = 1; i <= 2 * NumExp; ++i)
        B[i] = i % 2 == 1 ? Multiply(B[i], YScale) : Divide(B[i], XScale);
}

}  // namespace curvan
