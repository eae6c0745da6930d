// Non-negative least squares with a general quadratic penalty on the compressed problem:
//
//   minimise  1/2 ||d - K f||^2 + alpha/2 f^T R f  over f >= 0
//
// for R = L^T L of the smoothness operator (second differences across the grid). The dual
// Newton method of dual_newton.h needs R to be the identity; this one works on the primal, a
// quadratic programme in as many unknowns as bins, by the active-set method of Lawson and Hanson
// on the normal equations (Bro and de Jong 1997): the bins held at zero leave the set one at a
// time, by the largest descent, and the solution on the free bins steps back whenever one of
// them would turn negative.
#ifndef RELAXDIST_SMOOTH_SOLVER_H
#define RELAXDIST_SMOOTH_SOLVER_H

#include "dual_newton.h"

namespace relaxdist {

// The second-difference operator over `bins` grid bins, f_{i-1} - 2 f_i + f_{i+1}, with the
// distribution taken as zero beyond both ends of the grid (so that L is square and invertible,
// and the distribution is drawn to zero at the grid's ends), and the identity on `extra`
// further columns (the constant terms, whose penalty their scale makes negligible). Returns
// L^T L, (bins + extra) square.
Eigen::MatrixXd smoothness_penalty(Eigen::Index bins, Eigen::Index extra);

// Solves for weight alpha > 0 with problem.penalty as R, starting from the free bins of warm
// (an earlier solution of the same problem's kernel) when given. solution_ss is f^T R f.
Solution solve_penalised(const CompressedProblem &problem, double alpha, const Solution *warm = nullptr);

}  // namespace relaxdist

#endif
