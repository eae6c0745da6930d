// Sizes of the vectors and matrices made by DimVector and DimMatrix, for the library's own checks.
#ifndef TESSORA_TPMATH_VECTORS_H
#define TESSORA_TPMATH_VECTORS_H

#include "tpmath/tpmath.h"

namespace tpmath {

// Upper index of a vector made by DimVector, or -1 for NULL or a block it did not make.
long vector_upper_index(const double *v);

// Upper indices of a matrix made by DimMatrix; false for NULL or a block it did not make.
bool matrix_upper_indices(double *const *a, long *ub1, long *ub2);

}  // namespace tpmath

#endif
