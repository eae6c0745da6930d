// The active-set solution of non-negative least squares with a quadratic penalty.
#include "smooth_solver.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace relaxdist {
namespace {

std::vector<Eigen::Index> free_bins(const std::vector<bool> &free)
{
    std::vector<Eigen::Index> bins;
    for (std::size_t j = 0; j < free.size(); ++j)
        if (free[j]) bins.push_back(static_cast<Eigen::Index>(j));
    return bins;
}

}  // namespace

Eigen::MatrixXd smoothness_penalty(Eigen::Index bins, Eigen::Index extra)
{
    Eigen::MatrixXd l = Eigen::MatrixXd::Zero(bins, bins);
    for (Eigen::Index i = 0; i < bins; ++i) {
        if (i > 0) l(i, i - 1) = 1.0;
        l(i, i) = -2.0;
        if (i + 1 < bins) l(i, i + 1) = 1.0;
    }
    Eigen::MatrixXd r = Eigen::MatrixXd::Identity(bins + extra, bins + extra);
    r.topLeftCorner(bins, bins) = l.transpose() * l;
    return r;
}

Solution solve_penalised(const CompressedProblem &p, double alpha, const Solution *warm)
{
    const Eigen::MatrixXd &k = *p.kernel;
    const Eigen::Index n = k.cols();
    Solution s;
    s.alpha = alpha;
    Eigen::MatrixXd h = k.transpose() * k;
    h += alpha * *p.penalty;
    const Eigen::VectorXd b = k.transpose() * p.data;
    // The gradient's scale, below which a descent is round-off.
    const double tolerance = 1e-12 * std::max(b.cwiseAbs().maxCoeff(), 1e-300);

    std::vector<bool> free(static_cast<std::size_t>(n), false);
    if (warm != nullptr)
        for (Eigen::Index j = 0; j < n; ++j) free[static_cast<std::size_t>(j)] = warm->amplitudes(j) > 0.0;
    Eigen::VectorXd f = Eigen::VectorXd::Zero(n);
    Eigen::LLT<Eigen::MatrixXd> llt;
    std::vector<Eigen::Index> bins;
    Eigen::Index entered = -1;  // the bin that last left the bound
    const int most = static_cast<int>(3 * n + 10);
    for (s.iterations = 0; s.iterations < most; ++s.iterations) {
        // The minimum over the free bins, stepping back to the last feasible point whenever a
        // free bin would turn negative, and freeing no more than are positive.
        for (;;) {
            bins = free_bins(free);
            if (bins.empty()) {
                f.setZero();
                break;
            }
            llt.compute(h(bins, bins));
            const Eigen::VectorXd z = llt.solve(b(bins));
            double step = 1.0;
            std::size_t blocking = bins.size();
            for (std::size_t i = 0; i < bins.size(); ++i) {
                const double zi = z(static_cast<Eigen::Index>(i)), fi = f(bins[i]);
                if (zi <= 0.0 && (blocking == bins.size() || fi / (fi - zi) < step)) {
                    step = fi / (fi - zi);
                    blocking = i;
                }
            }
            if (blocking == bins.size()) {
                f.setZero();
                f(bins) = z;
                break;
            }
            const double floor = 1e-14 * std::max(f.cwiseAbs().maxCoeff(), z.cwiseAbs().maxCoeff());
            for (std::size_t i = 0; i < bins.size(); ++i) {
                double &fi = f(bins[i]);
                fi += step * (z(static_cast<Eigen::Index>(i)) - fi);
                if (i == blocking || fi <= floor) {
                    fi = 0.0;
                    free[static_cast<std::size_t>(bins[i])] = false;
                }
            }
        }
        // The bound bin of steepest descent leaves the bound; none: the solution.
        const Eigen::VectorXd descent = b - h * f;
        Eigen::Index best = -1;
        for (Eigen::Index j = 0; j < n; ++j)
            if (!free[static_cast<std::size_t>(j)] && descent(j) > tolerance && (best < 0 || descent(j) > descent(best)))
                best = j;
        if (best < 0 || (best == entered && f(best) <= 0.0)) {
            s.converged = best < 0;
            break;
        }
        free[static_cast<std::size_t>(best)] = true;
        entered = best;
    }
    s.amplitudes = f;
    s.residual_ss = (p.data - k * f).squaredNorm() + p.outside_ss;
    s.solution_ss = f.dot(*p.penalty * f);
    bins = free_bins(free);
    if (!bins.empty()) {
        // trace(K_P H_PP^-1 K_P^T) = ||L^-1 K_P^T||_F^2 for H_PP = L L^T.
        llt.compute(h(bins, bins));
        const Eigen::MatrixXd kp = k(Eigen::all, bins).transpose();
        s.dof = llt.matrixL().solve(kp).squaredNorm();
    }
    return s;
}

}  // namespace relaxdist
