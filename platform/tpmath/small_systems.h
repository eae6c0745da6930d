// Small symmetric positive semidefinite systems: the linear parameters and the steps of the
// rates are found from a few equations (a constant and up to ten exponentials), never from the
// points themselves.
#ifndef TESSORA_TPMATH_SMALL_SYSTEMS_H
#define TESSORA_TPMATH_SMALL_SYSTEMS_H

namespace tpmath {

// Factors the k x k symmetric positive definite matrix a (row-major; its lower triangle is read)
// in place into L L' (L in the lower triangle) and solves L L' x = b. False when a pivot is not
// positive (a not positive definite in working precision). The operations and their order are
// those of GSL's unblocked Cholesky decomposition and its two triangular solves, so the bits are
// the same as through GSL, without its views and checks for each of the thousand small systems a
// global search solves.
bool cholesky_solve(int k, double *a, const double *b, double *x);

// Solves A x = b for m unknowns (A row-major m x m, symmetric positive semidefinite) by the
// Cholesky decomposition of A scaled to unit diagonal. Unknowns whose diagonal is zero have no
// effect and get 0; when A is singular (two exponentials with the same rate), the smallest ridge
// that makes the decomposition succeed is added, which gives a solution of least size along
// the directions A does not determine. Returns false only when no ridge helps (A not finite).
bool solve_semidefinite(int m, const double *A, const double *b, double *x);

// The same for several right-hand sides at once, the columns of B (m x count, row-major), into
// the columns of X: each column gets the bits solve_semidefinite gives it, while A is scaled and
// factored once for all (and again only where a column needs a larger ridge). A column no ridge
// helps is left 0; returns false when some column is.
bool solve_semidefinite_columns(int m, const double *A, int count, const double *B, double *X);

// Minimises (1/2) d'G d - g'd subject to lo <= d <= hi (lo <= 0 <= hi, either side may be
// infinite) by an active-set method, starting from d = 0. on_bound[j] tells which d_j ended held
// at a bound. G is m x m, row-major, symmetric positive semidefinite.
void solve_box_qp(int m, const double *G, const double *g, const double *lo, const double *hi, double *d,
                  char *on_bound);

}  // namespace tpmath

#endif
