// The five optimisers behind ExpFit. Each starts from p (the fitted parameters, strictly inside
// their bounds), leaves in p the best point it found, never outside the bounds, and returns
// MatOk (converged within tol, or as far as doubles allow) or MatNonConv (iteration limit).
#ifndef TESSORA_TPMATH_OPTIMISERS_H
#define TESSORA_TPMATH_OPTIMISERS_H

#include <vector>

#include "exp_model.h"

namespace tpmath {

// Marquardt: GSL's trust-region Levenberg-Marquardt (multifit_nlinear); one iteration is one
// accepted or finally rejected trust-region step. Stops when the step is below tol relative to the
// parameters (tol no finer than machine precision), the gradient test of tol passes, or no step
// lowers the sum of squares any more.
int fit_marquardt(ExpModel &model, std::vector<double> &p, int max_iter, double tol);

// Simplex: GSL's Nelder-Mead simplex (nmsimplex2); one iteration is one simplex move. Stops when
// the simplex size falls below tol (no finer than machine precision).
int fit_simplex(ExpModel &model, std::vector<double> &p, int max_iter, double tol);

// BFGS: GSL's BFGS quasi-Newton minimiser (vector_bfgs2) with analytic gradient; one iteration is
// one line search. Stops when the gradient norm falls below tol, or when no line search can
// improve even after a restart with freshly scaled variables.
int fit_bfgs(ExpModel &model, std::vector<double> &p, int max_iter, double tol);

// Simulated annealing: GSL's siman over the bounded box with a fixed seed; max_iter temperature
// steps, then the best point refined by fit_marquardt (max_iter iterations, tol).
int fit_annealing(ExpModel &model, std::vector<double> &p, int max_iter, double tol);

// Genetic: NLopt's evolutionary algorithm ISRES over the bounded box with a fixed seed; max_iter
// generations, then the best member refined by fit_marquardt (max_iter iterations, tol).
int fit_genetic(ExpModel &model, std::vector<double> &p, int max_iter, double tol);

// Fixed seed of the two stochastic searches, so that every run gives the same result.
constexpr unsigned long kSearchSeed = 20240917UL;

}  // namespace tpmath

#endif
