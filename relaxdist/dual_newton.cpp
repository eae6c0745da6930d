// Newton's method with a backtracking line search on the dual of the regularised NNLS problem.
#include "dual_newton.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace relaxdist {
namespace {

// K_P K_P^T over the bins P where z > 0 (its lower triangle), kept up to date as P changes: a
// bin that enters or leaves adds or takes off its column's outer product, r^2 operations in place
// of the r^2 |P| / 2 of forming it anew. Between Newton steps, and between neighbouring weights,
// a few bins change.
// K_P K_P^T of a map through its dimensions: entry (r, s) is the sum over the first dimension's
// bins p of a(i_r, p) a(i_s, p) W_p(j_r, j_s), with W_p = b_Q b_Q^T over the bins q of row p in
// use. Some n1 r^2 operations, where the kernel's own columns take |P| r^2 / 2 for |P| in the
// thousands.
void pair_gram(const PairRows &pairs, const std::vector<Eigen::Index> &active, Eigen::MatrixXd &g)
{
    const Eigen::Index n1 = pairs.a.cols(), r = static_cast<Eigen::Index>(pairs.i.size());
    std::vector<std::vector<Eigen::Index>> by_row(static_cast<std::size_t>(n1));
    for (Eigen::Index bin : active) by_row[static_cast<std::size_t>(bin % n1)].push_back(bin / n1);
    g.setZero(r, r);
    Eigen::MatrixXd w(pairs.b.rows(), pairs.b.rows());
    Eigen::VectorXd ap(r);
    for (Eigen::Index p = 0; p < n1; ++p) {
        const std::vector<Eigen::Index> &q = by_row[static_cast<std::size_t>(p)];
        if (q.empty()) continue;
        const Eigen::MatrixXd bq = pairs.b(Eigen::all, q);
        w.setZero();
        w.selfadjointView<Eigen::Lower>().rankUpdate(bq);
        for (Eigen::Index k = 0; k < r; ++k) ap(k) = pairs.a(pairs.i[static_cast<std::size_t>(k)], p);
        for (Eigen::Index s = 0; s < r; ++s) {
            const Eigen::Index js = pairs.j[static_cast<std::size_t>(s)];
            const double as = ap(s);
            if (as == 0.0) continue;
            for (Eigen::Index t = s; t < r; ++t) {
                const Eigen::Index jt = pairs.j[static_cast<std::size_t>(t)];
                g(t, s) += as * ap(t) * (jt >= js ? w(jt, js) : w(js, jt));
            }
        }
    }
}

// What a solve works in, sized once for all its Newton steps.
struct Workspace {
    Eigen::VectorXd z, next_z;  // K^T c at the dual point and at the trial point
    Eigen::VectorXd f, kf, gradient, step, next_c;
    Eigen::MatrixXd hessian;
    std::vector<Eigen::Index> active, enter, leave;  // bins in use, and those that enter or leave
};

// Brings g up to date for the bins in use at z; false when it was up to date already (the same
// bins in use as when it was last formed), so that a factorisation of it still holds.
bool update_gram(const CompressedProblem &p, const Eigen::VectorXd &z, Eigen::MatrixXd &g, std::vector<char> &in_use,
                 Workspace &w)
{
    const Eigen::MatrixXd &kernel = *p.kernel;
    const Eigen::Index bins = z.size();
    std::vector<Eigen::Index> &active = w.active, &enter = w.enter, &leave = w.leave;
    active.clear();
    enter.clear();
    leave.clear();
    const bool known = g.rows() == kernel.rows() && in_use.size() == static_cast<std::size_t>(bins);
    for (Eigen::Index j = 0; j < bins; ++j) {
        const bool now = z(j) > 0.0;
        if (now) active.push_back(j);
        if (known && now != static_cast<bool>(in_use[static_cast<std::size_t>(j)])) (now ? enter : leave).push_back(j);
    }
    // An outer product costs r^2 / 2; forming anew |P| of them, or for a map some n1 of them.
    const std::size_t changes = enter.size() + leave.size();
    if (known && changes == 0) return false;
    if (known && 2 * changes <= active.size() && (!p.pairs || changes <= static_cast<std::size_t>(p.pairs->a.cols()))) {
        for (Eigen::Index j : enter) g.selfadjointView<Eigen::Lower>().rankUpdate(kernel.col(j), 1.0);
        for (Eigen::Index j : leave) g.selfadjointView<Eigen::Lower>().rankUpdate(kernel.col(j), -1.0);
    } else if (p.pairs) {
        pair_gram(*p.pairs, active, g);
    } else {
        const Eigen::MatrixXd columns = kernel(Eigen::all, active);
        g.setZero(kernel.rows(), kernel.rows());
        g.selfadjointView<Eigen::Lower>().rankUpdate(columns);
    }
    in_use.assign(static_cast<std::size_t>(bins), 0);
    for (Eigen::Index j : active) in_use[static_cast<std::size_t>(j)] = 1;
    return true;
}

// K f into out, for f zero outside the bins listed (in increasing order). A decay's product is
// summed over those bins alone, column by column as the full product sums them, so that the bins
// left out, which would add exact zeros, change nothing.
void kernel_times_active(const CompressedProblem &p, const Eigen::VectorXd &f, const std::vector<Eigen::Index> &active,
                         Eigen::VectorXd &out)
{
    if (p.pairs) {
        out = kernel_times(p, f);
        return;
    }
    const Eigen::MatrixXd &kernel = *p.kernel;
    out.setZero(kernel.rows());
    for (Eigen::Index j : active) out += kernel.col(j) * f(j);
}

// chi at c, with z = K^T c written into z.
double evaluate(const CompressedProblem &p, double alpha, const Eigen::VectorXd &c, Eigen::VectorXd &z)
{
    if (p.pairs)
        z = kernel_transpose_times(p, c);
    else
        z.noalias() = p.kernel->transpose() * c;
    return 0.5 * z.cwiseMax(0.0).squaredNorm() + 0.5 * alpha * c.squaredNorm() - c.dot(p.data);
}

}  // namespace

Eigen::VectorXd kernel_times(const CompressedProblem &p, const Eigen::VectorXd &f)
{
    if (!p.pairs) return *p.kernel * f;
    const PairRows &pairs = *p.pairs;
    const Eigen::Map<const Eigen::MatrixXd> map(f.data(), pairs.a.cols(), pairs.b.cols());
    const Eigen::MatrixXd d = (pairs.a * map) * pairs.b.transpose();
    Eigen::VectorXd out(static_cast<Eigen::Index>(pairs.i.size()));
    for (std::size_t k = 0; k < pairs.i.size(); ++k) out(static_cast<Eigen::Index>(k)) = d(pairs.i[k], pairs.j[k]);
    return out;
}

Eigen::VectorXd kernel_transpose_times(const CompressedProblem &p, const Eigen::VectorXd &c)
{
    if (!p.pairs) return p.kernel->transpose() * c;
    const PairRows &pairs = *p.pairs;
    Eigen::MatrixXd scattered = Eigen::MatrixXd::Zero(pairs.a.rows(), pairs.b.rows());
    for (std::size_t k = 0; k < pairs.i.size(); ++k) scattered(pairs.i[k], pairs.j[k]) = c(static_cast<Eigen::Index>(k));
    const Eigen::MatrixXd z = pairs.a.transpose() * (scattered * pairs.b);
    return Eigen::Map<const Eigen::VectorXd>(z.data(), z.size());
}

Solution solve_regularised(const CompressedProblem &p, double alpha, const Solution *warm)
{
    const Eigen::Index r = p.kernel->rows();
    Solution s;
    s.alpha = alpha;
    Eigen::VectorXd c = warm != nullptr ? warm->dual : Eigen::VectorXd(p.data / alpha);
    if (warm != nullptr) {
        s.gram = warm->gram;
        s.in_use = warm->in_use;
    }
    Workspace w;
    w.hessian.resize(r, r);
    double chi = evaluate(p, alpha, c, w.z);
    const double scale = std::max(p.data.norm(), 1e-300);
    Eigen::LLT<Eigen::MatrixXd> llt(r);
    bool factored = false;
    for (s.iterations = 0; s.iterations < 200; ++s.iterations) {
        w.f = w.z.cwiseMax(0.0);
        // The same bins in use as at the last step: the same Hessian, and its factors hold.
        const bool changed = update_gram(p, w.z, s.gram, s.in_use, w);
        kernel_times_active(p, w.f, w.active, w.kf);
        w.gradient = w.kf + alpha * c - p.data;
        if (changed || s.iterations == 0) {
            w.hessian = s.gram;
            w.hessian.diagonal().array() += alpha;
            llt.compute(w.hessian);
            factored = llt.info() == Eigen::Success;
        }
        if (w.gradient.norm() <= 1e-10 * scale) {
            s.converged = true;
            break;
        }
        if (!factored) break;
        w.step = w.gradient;
        llt.solveInPlace(w.step);
        w.step = -w.step;
        const double slope = w.gradient.dot(w.step);
        double t = 1.0;
        double next_chi = 0.0;
        for (;;) {
            w.next_c = c + t * w.step;
            next_chi = evaluate(p, alpha, w.next_c, w.next_z);
            if (next_chi <= chi + 1e-4 * t * slope || t < 1e-12) break;
            t *= 0.5;
        }
        // No more descent to be had in floating point: as converged as it gets.
        if (!(next_chi < chi)) {
            s.converged = w.gradient.norm() <= 1e-6 * scale;
            break;
        }
        c.swap(w.next_c);
        w.z.swap(w.next_z);
        chi = next_chi;
    }
    s.amplitudes = w.z.cwiseMax(0.0);
    s.dual = std::move(c);
    // The bins in use are those of the last dual point unless it moved after the Gram matrix was
    // last brought up to date (a step taken, then the iteration limit).
    w.active.clear();
    for (Eigen::Index j = 0; j < s.amplitudes.size(); ++j)
        if (s.amplitudes(j) > 0.0) w.active.push_back(j);
    kernel_times_active(p, s.amplitudes, w.active, w.kf);
    s.residual_ss = (p.data - w.kf).squaredNorm() + p.outside_ss;
    s.solution_ss = s.amplitudes.squaredNorm();
    if (factored) {
        // trace(G (G + alpha I)^-1) = r - alpha trace((G + alpha I)^-1), the latter ||L^-1||_F^2.
        const Eigen::MatrixXd l_inverse = llt.matrixL().solve(Eigen::MatrixXd::Identity(r, r));
        s.dof = static_cast<double>(r) - alpha * l_inverse.squaredNorm();
    }
    return s;
}

}  // namespace relaxdist
