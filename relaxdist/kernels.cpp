// The kernels' formulas, grids and fitted columns.
#include "kernels.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace relaxdist {

// The lookup is a linear scan of a fixed table, and names must match exactly, including case: "T2"
// or "t2 " gives nullopt. A two-dimensional name sets only the first kernel and the flag, because
// the second dimension is always t2.
std::optional<KernelSpec> parse_kernel(std::string_view name)
{
    struct Named {
        std::string_view name;
        KernelSpec spec;
    };
    static const Named kNames[] = {
        {"t2", {Kernel::T2, false}},
        {"t1ir", {Kernel::T1InversionRecovery, false}},
        {"t1sr", {Kernel::T1SaturationRecovery, false}},
        {"d", {Kernel::Diffusion, false}},
        {"t1ir-t2", {Kernel::T1InversionRecovery, true}},
        {"t1sr-t2", {Kernel::T1SaturationRecovery, true}},
        {"d-t2", {Kernel::Diffusion, true}},
    };
    for (const Named &n : kNames)
        if (n.name == name) return n.spec;
    return std::nullopt;
}

// This is the inverse of parse_kernel for every spec in its table. For example, {Diffusion, true}
// gives "d-t2", which parse_kernel maps back to the same spec.
std::string kernel_name(const KernelSpec &spec)
{
    std::string first;
    switch (spec.first) {
    case Kernel::T2: first = "t2"; break;
    case Kernel::T1InversionRecovery: first = "t1ir"; break;
    case Kernel::T1SaturationRecovery: first = "t1sr"; break;
    case Kernel::Diffusion: first = "d"; break;
    }
    return spec.two_dimensional ? first + "-t2" : first;
}

std::string quantity_name(Kernel kernel)
{
    // Both T1 kernels fall through to the default and report "T1".
    switch (kernel) {
    case Kernel::T2: return "T2";
    case Kernel::Diffusion: return "D";
    default: return "T1";
    }
}

std::string quantity_unit(Kernel kernel)
{
    return kernel == Kernel::Diffusion ? "m^2/s" : "s";
}

// For the time kernels, g is a time that divides x. For diffusion, g is a coefficient that
// multiplies the b-value. Worked case: t1ir with x equal to g gives 1 - 2/e ≈ 0.264.
double kernel_value(Kernel kernel, double x, double g)
{
    switch (kernel) {
    case Kernel::T2: return std::exp(-x / g);
    case Kernel::T1InversionRecovery: return 1.0 - 2.0 * std::exp(-x / g);
    case Kernel::T1SaturationRecovery: return 1.0 - std::exp(-x / g);
    case Kernel::Diffusion: return std::exp(-x * g);
    }
    // This line is reached only for a Kernel value outside the four enumerators.
    return 0.0;
}

// The points are evenly spaced in log10. For example, low 0.001, high 10 and n 5 give exponents
// -3, -2, -1, 0 and 1, so the grid is 0.001, 0.01, 0.1, 1 and 10.
std::vector<double> log_grid(double low, double high, int n)
{
    std::vector<double> grid(static_cast<std::size_t>(n));
    const double a = std::log10(low), b = std::log10(high);
    for (int i = 0; i < n; ++i)
        grid[static_cast<std::size_t>(i)] = n == 1 ? low : std::pow(10.0, a + (b - a) * i / (n - 1));
    return grid;
}

std::pair<double, double> default_grid_range(Kernel kernel, const std::vector<double> &x)
{
    double shortest = 0.0, longest = 0.0;
    for (double v : x) {
        if (v <= 0.0) continue;
        shortest = shortest == 0.0 ? v : std::min(shortest, v);
        longest = std::max(longest, v);
    }
    if (longest == 0.0) throw std::invalid_argument("no positive X to set the grid's range from");
    if (kernel == Kernel::Diffusion) return {1.0 / (10.0 * longest), 1.0 / shortest};
    return {shortest, 10.0 * longest};
}

ColumnSet fitted_columns(Kernel kernel, const std::vector<double> &x, const std::vector<double> &grid,
                         bool offset)
{
    ColumnSet set;
    // The order pushed here, M0 first and then up and down, is the order of the extra columns
    // after the grid's columns. Callers find each one through set.extra.
    if (kernel == Kernel::T1InversionRecovery) set.extra.push_back(ExtraColumn::M0);
    if (offset) {
        set.extra.push_back(ExtraColumn::OffsetUp);
        set.extra.push_back(ExtraColumn::OffsetDown);
    }
    const auto rows = static_cast<Eigen::Index>(x.size());
    const auto n = static_cast<Eigen::Index>(grid.size());
    set.matrix.resize(rows, n + static_cast<Eigen::Index>(set.extra.size()));
    for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index i = 0; i < rows; ++i) {
            const double xi = x[static_cast<std::size_t>(i)], g = grid[static_cast<std::size_t>(j)];
            // For t1ir, only the negative exponential goes in the grid columns. The M0 column
            // supplies the constant 1, so amplitudes g_j fit M0 - sum g_j exp(-x/T1_j).
            set.matrix(i, j) = kernel == Kernel::T1InversionRecovery ? -std::exp(-xi / g) : kernel_value(kernel, xi, g);
        }
    // A constant column a hundred times a grid column's largest value: its amplitude, a
    // hundredth of the constant, is all but free of the penalty.
    set.extra_scale = 100.0;
    for (std::size_t e = 0; e < set.extra.size(); ++e) {
        // OffsetDown is filled with -extra_scale. Its amplitude and OffsetUp's are both
        // non-negative, so their difference gives an offset of either sign.
        const double sign = set.extra[e] == ExtraColumn::OffsetDown ? -1.0 : 1.0;
        set.matrix.col(n + static_cast<Eigen::Index>(e)).setConstant(sign * set.extra_scale);
    }
    return set;
}

// There are no extra columns here, and extra_scale keeps its default of 1. A beta of 2 reproduces
// the t1ir formula.
ColumnSet inversion_columns(const std::vector<double> &x, const std::vector<double> &grid, double beta)
{
    ColumnSet set;
    set.matrix.resize(static_cast<Eigen::Index>(x.size()), static_cast<Eigen::Index>(grid.size()));
    for (std::size_t j = 0; j < grid.size(); ++j)
        for (std::size_t i = 0; i < x.size(); ++i)
            set.matrix(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = 1.0 - beta * std::exp(-x[i] / grid[j]);
    return set;
}

}  // namespace relaxdist
