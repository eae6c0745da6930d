// Data type, scaling and starting values of the fit, checked on the program-wide state directly.
#include <gtest/gtest.h>

#include <vector>

#include "curvan/curvan_app.h"
#include "curvan/curvan_state.h"
#include "curvan/estimates.h"
#include "curvan/run_error.h"

using namespace curvan;

namespace {

class Estimates : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateArrays();
        NumExp = 1;
        DCOffset = false;
    }
    void TearDown() override { DestroyArrays(); }
    void Load(const std::vector<std::pair<double, double>> &points)
    {
        NumValues = static_cast<std::int32_t>(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            XValues[i] = points[i].first;
            YValues[i] = points[i].second;
        }
    }
    // SetDataType, scaling and starting values, as a run does them.
    void Prepare()
    {
        SetDataType();
        YScale = ScaleData();
        XScale = ScaleTime();
        InitFittingParameters();
    }
};

// A decay 1, 0.8, 0.6, 0.3, 0.1 at X = 0..4: the first Y below 1/2.718 is at X = 3.
const std::vector<std::pair<double, double>> kDecay{{0, 1}, {1, 0.8}, {2, 0.6}, {3, 0.3}, {4, 0.1}};

TEST_F(Estimates, DataTypeLooksFromTheSecondPointOn)
{
    Load({{0, -1}, {1, 0.5}, {2, 0}});
    SetDataType();
    EXPECT_EQ(DataType, T2_DATA);
    Load({{0, 1}, {1, 0.5}, {2, -0.01}});
    SetDataType();
    EXPECT_EQ(DataType, T1_DATA);
}

TEST_F(Estimates, ScalingDividesByTheLargestYAndTheLastX)
{
    Load({{0, 10}, {4, 50}, {2, 25}});
    EXPECT_DOUBLE_EQ(ScaleData(), 50);
    EXPECT_DOUBLE_EQ(ScaleTime(), 2);  // the last X, though not the largest
    EXPECT_DOUBLE_EQ(YValues[0], 0.2);
    EXPECT_DOUBLE_EQ(XValues[1], 2);
    EXPECT_DOUBLE_EQ(XValues[2], 1);
}

TEST_F(Estimates, StartingValuesForTwoToFiveExponentials)
{
    for (int n : {2, 4, 5}) {
        Load(kDecay);
        NumExp = n;
        Prepare();
        const double tc = 1 / 0.75;  // X = 3 scaled by the last X, 4
        for (int i = 1; i <= n; ++i) EXPECT_DOUBLE_EQ(B[2 * i - 1], 1.0 / n) << n;
        EXPECT_DOUBLE_EQ(B[2], tc);
        EXPECT_DOUBLE_EQ(B[4], 0.8 * tc);
        if (n >= 4) {
            EXPECT_DOUBLE_EQ(B[6], 1.2 * tc);
            EXPECT_DOUBLE_EQ(B[8], 0.6 * tc);
        }
        if (n >= 5) {
            EXPECT_DOUBLE_EQ(B[10], tc);
        }
    }
}

TEST_F(Estimates, DecayThatNeverFallsToOneOverEStartsAtRateOne)
{
    Load({{0, 1}, {1, 0.9}, {2, 0.8}, {5, 0.7}});
    Prepare();
    EXPECT_DOUBLE_EQ(B[2], 1.0);
}

TEST_F(Estimates, ConstantTermStartsAtTheLastScaledYAndIsScaledBack)
{
    Load({{0, 50}, {1, 30}, {2, 20}, {4, 10}});
    DCOffset = true;
    Prepare();
    EXPECT_TRUE(DCOffset);
    EXPECT_DOUBLE_EQ(B[0], 0.2);
    B[0] = 0.3;
    B[1] = 0.5;
    B[2] = 3;
    ScaleParametersBack();
    EXPECT_DOUBLE_EQ(B[0], 15);  // times the largest Y
    EXPECT_DOUBLE_EQ(B[1], 25);
    EXPECT_DOUBLE_EQ(B[2], 0.75);  // divided by the last X
}

TEST_F(Estimates, RecoveryDataDropTheConstantAndStartAtRateTwenty)
{
    Load({{0, -1}, {1, -0.2}, {2, 0.4}, {4, 0.9}});
    DCOffset = true;
    NumExp = 2;
    Prepare();
    EXPECT_EQ(DataType, T1_DATA);
    EXPECT_FALSE(DCOffset);
    EXPECT_DOUBLE_EQ(B[0], 0);
    EXPECT_DOUBLE_EQ(B[1], -1.0 / 0.9 / 2);
    EXPECT_DOUBLE_EQ(B[2], 20);
    EXPECT_DOUBLE_EQ(B[4], 16);
    B[0] = 0.5;
    ScaleParametersBack();
    EXPECT_DOUBLE_EQ(B[0], 0.5);  // not scaled back without the constant term
}

TEST_F(Estimates, FaultsOfTheStartingValues)
{
    Load(kDecay);
    NumExp = 0;
    SetDataType();
    ScaleData();
    ScaleTime();
    EXPECT_THROW(InitFittingParameters(), RunError);
}

}  // namespace
