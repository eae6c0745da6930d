// Data type, bounds, scaling and starting values of the exponential fit.
#include "estimates.h"

#include "checked_float.h"
#include "curvan_state.h"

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
    for (std::int32_t i = 0; i <= NumValues - 1; ++i) YValues[i] = Divide(YValues[i], MaxY);
    return MaxY;
}

double ScaleTime()
{
    const double MaxX = XValues[NumValues - 1];
    const double Factor = MaxX;
    for (std::int32_t i = 0; i <= NumValues - 1; ++i) XValues[i] = Divide(XValues[i], Factor);
    return Factor;
}

void InitFittingParameters()
{
    if (DataType == T1_DATA) DCOffset = false;
    B[0] = DCOffset ? YValues[NumValues - 1] : 0;
    const double InitialInt = Divide(YValues[0], NumExp);
    double InitialTC;
    if (DataType == T1_DATA) {
        InitialTC = 20;
    } else {
        // The first point whose Y has fallen below 1/2.718 of the first Y, or the last point.
        std::int32_t I = 0;
        while (I < NumValues - 1 && !(YValues[I] < YValues[0] / 2.718)) ++I;
        InitialTC = Divide(1, XValues[I]);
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
