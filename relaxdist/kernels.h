// The kernels of relaxdist: how a component of relaxation time T (or diffusion coefficient D) shows
// in the signal at X, and the columns of the matrix that the inversion fits.
//
//   t2    exp(-X/T2)          X the echo time (s)
//   t1ir  1 - 2 exp(-X/T1)    X the inversion time (s)
//   t1sr  1 - exp(-X/T1)      X the recovery time (s)
//   d     exp(-X D)           X the b-value (s/m^2), D in m^2/s
//
// An inversion is never perfect: the inversion-recovery signal of a component is
// M0 (1 - beta exp(-X/T1)), beta = 2 for a perfect inversion. The fitted columns absorb beta: the
// signal is fitted as M0 - sum g_j exp(-X/T1_j) with M0 >= 0 and g >= 0 (linear, so the
// inversion stays one non-negative least-squares problem), the distribution is g scaled to sum
// to M0 and beta = sum g / M0 is reported.
#ifndef RELAXDIST_KERNELS_H
#define RELAXDIST_KERNELS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <Eigen/Dense>

namespace relaxdist {

enum class Kernel { T2, T1InversionRecovery, T1SaturationRecovery, Diffusion };

// A kernel of one or two dimensions: first the dimension of the rows of a map file (or of the
// X of a decay), then, for maps, T2 along the times of the map file's first line.
struct KernelSpec {
    Kernel first = Kernel::T2;
    bool two_dimensional = false;  // the second dimension is always t2
};

// "t2", "t1ir", "t1sr", "d", "t1ir-t2", "t1sr-t2", "d-t2"; nothing for any other name.
std::optional<KernelSpec> parse_kernel(std::string_view name);
std::string kernel_name(const KernelSpec &spec);
// "T2", "T1", "D": what the distribution is of.
std::string quantity_name(Kernel kernel);
// "s" or "m^2/s".
std::string quantity_unit(Kernel kernel);

// The kernel's formula: the signal at x of a unit component at grid value g.
double kernel_value(Kernel kernel, double x, double g);

// A logarithmic grid of n values from low to high, both included.
std::vector<double> log_grid(double low, double high, int n);

// The grid range that the sampling x resolves: from the shortest positive x to ten times the
// longest, for times (for D, from 1/(10 b_max) to 1/b_min). A component ten times longer than
// the sampling still loses a tenth of its signal within it, which is seen; anything longer is a
// constant (--offset). A component shorter than the first sample has lost most of its signal
// before it and shows in one or two points only: bins there cannot be told apart, and noise
// that the fit leaves in them moves the numbers (the realisations' intervals most of all).
// Throws std::invalid_argument when no x is positive.
std::pair<double, double> default_grid_range(Kernel kernel, const std::vector<double> &x);

// The columns beyond the grid's: each is a constant, scaled by `scale` so that the penalty on its
// amplitude (amplitude / scale) is negligible next to the fit.
enum class ExtraColumn { M0, OffsetUp, OffsetDown };

struct ColumnSet {
    Eigen::MatrixXd matrix;            // x.size() rows; the grid's columns, then the extra ones
    std::vector<ExtraColumn> extra;    // in the order of their columns
    double extra_scale = 1.0;          // every extra column is extra_scale times a constant 1
};

// The columns that the inversion fits for kernel on x and grid: t1ir fits -exp(-x/T1) and an M0
// column (see above), the others their formula; with offset, a constant term of either sign
// (two non-negative columns, +1 and -1).
ColumnSet fitted_columns(Kernel kernel, const std::vector<double> &x, const std::vector<double> &grid,
                         bool offset);

// The inversion-recovery columns of a known inversion factor beta, 1 - beta exp(-x/T1), with no
// M0 column: a component whose T1 is far below the shortest x shows as fully recovered (1 at
// every x), not as nothing.
ColumnSet inversion_columns(const std::vector<double> &x, const std::vector<double> &grid, double beta);

}  // namespace relaxdist

#endif
