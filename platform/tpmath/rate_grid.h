// Starting rates for the global search: a logarithmic grid over the time scales the data
// resolve, and the combinations of grid rates that fit the data best.
#ifndef TESSORA_TPMATH_RATE_GRID_H
#define TESSORA_TPMATH_RATE_GRID_H

#include <vector>

#include "exp_problem.h"

namespace tpmath {

// Rates from half the reciprocal of the data's X span (slower ones look like a constant) to a few
// times the reciprocal of the spacing of the first points (faster ones have died out by the third
// point), three to a decade; with 0 when the bounds of some fitted rate admit it (an exponential
// that stands for a constant), and with the bounds of the rates that lie within that span.
// Ascending; empty when the X values do not spread.
std::vector<double> rate_grid(const ExpProblem &problem);

// The slowest rate of the grid (a size for rates near zero), or 1 when there is no grid.
double slowest_grid_rate(const std::vector<double> &grid);

// The box the two global searches explore for each fitted rate: its bounds, closed where they are
// wider at ten times the fastest grid rate (faster exponentials die out between the first points)
// and at a growth of e^20 over the data's X span for negative rates; scale is the slowest grid
// rate.
struct RateBox {
    std::vector<double> lo, hi, scale;
};
RateBox rate_search_box(const ExpProblem &problem, const std::vector<double> &grid);

// Up to count starts (B layout, based on p: held parameters as there) whose fitted rates are
// combinations of grid rates, ascending, each within its bounds, and whose linear parameters are
// the best for them: the combinations with the smallest sums of squares, no two of them within one
// grid step of each other in every rate. Each combination costs a small linear solve, not a pass:
// the Gram matrix of all grid exponentials is formed once.
//
// Besides, the valley of the grid that each start leads down to: from its combination, steepest
// descent over the neighbouring combinations (any rates moved by one grid place) until none is
// lower. Where every start leads down to the valley in which a local fit has ended, a fit from
// them would most likely end there too.
struct GridStarts {
    std::vector<std::vector<double>> starts;
    std::vector<std::vector<double>> valleys;  // the fitted rates of each start's valley, ascending
    double step = 2.0;                         // the ratio of neighbouring rates of the grid searched
    double slowest = 1.0;                      // its slowest rate
    // True when the valley of start s lies within one grid step of rates (ascending) in every rate
    // (near zero: within the slowest grid rate).
    bool leads_to(std::size_t s, const std::vector<double> &rates) const;
    // True when every two of rates (ascending) lie more than one grid step apart, so that the
    // grid can tell the valley they lie in.
    bool apart(const std::vector<double> &rates) const;
    // The same measure as leads_to: a and b within one grid step.
    bool within_step(double a, double b) const;
};
GridStarts best_grid_starts(const ExpProblem &problem, const std::vector<double> &p,
                            const std::vector<double> &grid, int count);

// The largest ratio of neighbouring positive rates of a grid (at least 2).
double grid_step(const std::vector<double> &grid);

}  // namespace tpmath

#endif
