// The five optimisers behind ExpFit, and the separable Marquardt fit they all finish with.
//
// Each works on the separable problem (separable_evaluation.h): it searches the rates, and the
// constant and the amplitudes follow from them. Each takes the caller's start (B layout, held
// parameters at their values, every parameter within its bounds) and returns the best fit it
// found, never outside the bounds, with the status MatOk (converged within the tolerance, or as
// far as doubles allow) or MatNonConv (the iteration limit ended it). None of them returns a fit
// worse than the separable Marquardt fit from the caller's start: each ends by comparing its own
// result, polished by that fit, with it.
#ifndef TESSORA_TPMATH_OPTIMISERS_H
#define TESSORA_TPMATH_OPTIMISERS_H

#include <optional>
#include <vector>

#include "exp_problem.h"
#include "separable_evaluation.h"

namespace tpmath {

struct Fit {
    Evaluation ev;  // with derivatives, so that the covariance needs no further pass
    int status;
};

// Separable Levenberg-Marquardt from start on the rates alone, within their bounds (a rate that a
// step would take beyond its bound stops there; a rate held at a bound by the gradient takes no
// part in the step). One iteration is one trial point, accepted or not. Stops when the
// Gauss-Newton step would lower the sum of squares by no more than tol of itself (tol no finer
// than kFinestTolerance) or than the rounding of the data allows, when no step lowers it any
// more, or after max_iter iterations. On a problem with a screen (ExpProblem::screen) the fit
// runs there first, with a tolerance no finer than 1e-6, and on all points from where it ended;
// there every trial point is first looked at on the screen, and one clearly worse there is
// refused without a pass over all points.
Fit separable_marquardt(const ExpProblem &problem, const std::vector<double> &start, int max_iter,
                        double tol);

// The finest relative decrease of the sum of squares the fits test for: what one more step could
// still gain below it is within the rounding of the sums themselves.
constexpr double kFinestTolerance = 1e-15;

// Marquardt: the global least-squares fit within the bounds. The separable Marquardt fit from the
// caller's start, and from the best rates of a logarithmic grid over the time scales the data
// resolve (searched on at most kSearchPoints points), each restarted when two of its rates merge
// or an exponential drops out; the best of them, polished on all points.
Fit fit_marquardt(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol);

// A fit that ends degenerate (two rates merged, or an exponential that contributes nothing) is
// restarted: the wasted rate goes to the rate of the grid (rate_grid.h), away from the others,
// that fits best with the others kept, and the fit runs again from there; again while it improves
// and ends degenerate, at most once per rate. The best of these fits.
Fit restarted_if_degenerate(const ExpProblem &problem, Fit fit, int max_iter, double tol);
// The same with the grid of the problem's screen (or of the problem itself, where it has none)
// already made.
Fit restarted_if_degenerate(const ExpProblem &problem, Fit fit, int max_iter, double tol,
                            const std::vector<double> &grid);

// Simplex: GSL's Nelder-Mead simplex (nmsimplex2) on the rates; one iteration is one simplex
// move; stops when the simplex size falls below tol (no finer than machine precision).
Fit fit_simplex(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol);

// BFGS: GSL's BFGS minimiser (vector_bfgs2) on the rates with the analytic gradient; one
// iteration is one line search; stops when the gradient falls below tol, or when the line
// searches stall even after a restart.
Fit fit_bfgs(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol);

// Simulated annealing: GSL's siman on the rates with a fixed seed, max_iter temperature steps.
Fit fit_annealing(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol);

// Genetic: NLopt's evolutionary algorithm ISRES on the rates with a fixed seed, max_iter
// generations.
Fit fit_genetic(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol);

// The searches run on at most kSearchPoints points, evenly spread over the data (the screen of a
// large problem, or a thinned copy held in holder); what they find is then polished on all
// points. search_points gives the problem itself when it has no more points.
constexpr std::size_t kSearchPoints = ExpProblem::kScreenPoints;
const ExpProblem &search_points(const ExpProblem &problem, std::optional<ExpProblem> &holder);

// The better of a search's result, polished by the separable Marquardt fit on all points, and the
// separable Marquardt fit from the caller's start, each restarted if it ends degenerate.
// search_status is MatNonConv when the search itself ran out of iterations.
Fit finish_search(const ExpProblem &problem, const std::vector<double> &start,
                  const std::vector<double> &found, int search_status, int max_iter, double tol);

// Fixed seed of the two stochastic searches, so that every run gives the same result.
constexpr unsigned long kSearchSeed = 20240917UL;

}  // namespace tpmath

#endif
