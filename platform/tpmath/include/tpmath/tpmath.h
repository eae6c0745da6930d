/* The numerical library that curvan fits with: vectors and matrices of doubles, and the fit of a
 * sum of decaying exponentials with a choice of five optimisers.
 *
 * This stands in for the TPMath library behind the interface the fitting tool uses. Vectors and
 * matrices are used from index 0 up to the upper index they were created with. The fit is
 * configured by SetOptAlgo and SetParamBounds, whose settings hold for every following ExpFit.
 *
 * Model, with B[0] the constant term and B[2i-1], B[2i] amplitude and rate of exponential i:
 *   y = B[0] + sum over i = 1..Nexp of B[2i-1] * exp(-B[2i] * x)
 * The constant term belongs to the model only when ExpFit is asked for it.
 */
#ifndef TESSORA_TPMATH_H
#define TESSORA_TPMATH_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef double Float;
typedef Float *PVector;  /* from DimVector: elements 0..upper index */
typedef Float **PMatrix; /* from DimMatrix: V[i][j] for i, j from 0 to the upper indices */

/* Optimisation algorithm of the next fit, stored in one byte. */
typedef unsigned char TOptAlgo;
enum {
    NL_MARQ = 0, /* Marquardt (separable Levenberg-Marquardt, searched globally) */
    NL_SIMP = 1, /* Nelder-Mead simplex */
    NL_BFGS = 2, /* Broyden-Fletcher-Goldfarb-Shanno */
    NL_SA = 3,   /* simulated annealing */
    NL_GA = 4    /* genetic (evolutionary) algorithm */
};

/* Status of the last ExpFit, read with MathErr. */
enum {
    MatOk = 0,         /* converged within the tolerance, or as far as doubles allow */
    MatNonConv = -1,   /* stopped at the iteration limit */
    MatSing = -2,      /* the covariance matrix is singular (V left as zeros) */
    MatErrDim = -3,    /* bad indices, too few points, or vectors too small: nothing fitted */
    MatErrBounds = -4, /* a lower bound above its upper bound: nothing fitted */
    MatErrFunc = -5    /* the model gave no finite value at the start: nothing fitted */
};

/* Creates a vector usable at indices 0..Ub, all zero. *V is NULL when Ub < 0 or memory is short. */
void DimVector(PVector *V, int Ub);
/* Creates a matrix usable at [0..Ub1][0..Ub2], all zero. *A is NULL on failure. */
void DimMatrix(PMatrix *A, int Ub1, int Ub2);
/* Release what DimVector and DimMatrix created and set the pointer to NULL. */
void DelVector(PVector *V, int Ub);
void DelMatrix(PMatrix *A, int Ub1, int Ub2);

/* Chooses the optimiser of the following fits (NL_MARQ until set; other codes select NL_MARQ). */
void SetOptAlgo(TOptAlgo Algo);
TOptAlgo GetOptAlgo(void);

/* Keeps parameter ParamIndex within [B1, B2] in the following fits; equal bounds hold it at that
 * value. Parameters never bounded are free. */
void SetParamBounds(unsigned char ParamIndex, Float B1, Float B2);

/* Fits the model above to the points Lb..Ub of X and Y by least squares, within the bounds.
 * On entry B[0..2*Nexp] hold starting values (moved onto the bounds if outside); on return the
 * fitted parameters. B[0] is fitted only when ConsTerm; otherwise the model has no constant term
 * and B[0] is left as it was. The optimisers search the rates; for any rates the constant and
 * the amplitudes are the best within their bounds. MaxIter limits the optimiser's iterations and
 * Tol is its convergence tolerance (how each optimiser counts and tests is described in
 * curvan/README.md); MaxIter 0 fits nothing. V receives the covariance matrix of B[0..2*Nexp]
 * (residual variance times the inverse of J'J; rows and columns of parameters not fitted are
 * zero). The outcome is read with MathErr. */
void ExpFit(PVector X, PVector Y, int Lb, int Ub, int Nexp, bool ConsTerm, int MaxIter, Float Tol, PVector B,
            PMatrix V);

/* Status of the last ExpFit (MatOk, MatNonConv, ...). */
int MathErr(void);

#ifdef __cplusplus
}
#endif

#endif
