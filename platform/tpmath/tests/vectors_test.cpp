// Vectors and matrices of the fitting library: index ranges, zeroing and release.
#include <gtest/gtest.h>

#include "tpmath/tpmath.h"

// DimVector(&v, 262144) makes 262145 doubles, indices 0 through 262144, and calloc leaves every
// one of them zero.
TEST(Vectors, HoldIndicesZeroToTheUpperIndexAllZero)
{
    PVector v = nullptr;
    DimVector(&v, 262144);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[262144], 0.0);
    // Writing the upper index itself checks that it lies inside the block.
    v[262144] = 1.5;
    DelVector(&v, 262144);
    EXPECT_EQ(v, nullptr);
    // DelVector returns at once when *V is already null.
    DelVector(&v, 262144);  // releasing twice is harmless

    PMatrix a = nullptr;
    DimMatrix(&a, 20, 3);
    ASSERT_NE(a, nullptr);
    // a[20][3] is the last element of the 21 by 4 matrix.
    a[20][3] = 2.0;
    a[0][0] = 1.0;
    EXPECT_EQ(a[19][3], 0.0);
    EXPECT_EQ(a[20][3], 2.0);
    DelMatrix(&a, 20, 3);
    EXPECT_EQ(a, nullptr);
}

TEST(Vectors, NegativeUpperIndexGivesNoVector)
{
    // v points at itself first, so a null afterwards shows DimVector wrote it.
    PVector v = reinterpret_cast<PVector>(&v);
    DimVector(&v, -1);
    EXPECT_EQ(v, nullptr);
    PMatrix a = reinterpret_cast<PMatrix>(&a);
    DimMatrix(&a, 3, -1);
    EXPECT_EQ(a, nullptr);
}
