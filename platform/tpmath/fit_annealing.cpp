// Simulated-annealing fits on GSL's siman, refined at the end by the BFGS minimiser.
//
// The search walks the bounded box of GlobalBox (so every trial point honours the bounds), one
// parameter at a time. The energy is the logarithm of the sum of squares relative to the start:
// the fixed temperature schedule (1 down to 1e-4 in max_iter steps) then means the same for every
// data set, and the walk still tells good fits from better ones when the sum of squares has
// fallen by many decades. The neighbourhood shrinks with the square root of the temperature, from
// half the box to a hundredth of that, and the best point met is then polished by the Marquardt
// fit, as annealing is usually finished.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_rng.h>
#include <gsl/gsl_siman.h>

#include <cmath>
#include <cstring>

#include "optimisers.h"
#include "param_map.h"
#include "tpmath.h"

namespace tpmath {
namespace {

// A configuration of the walk: the box coordinates of the fitted parameters (at most 2 * 127 + 1,
// as parameter indices are bytes).
constexpr std::size_t kMaxFitted = 256;
struct Configuration {
    double v[kMaxFitted];
};

// siman's energy and step functions take no user data, so the fit in progress is reached here.
struct Walk {
    ExpModel *model;
    const GlobalBox *box;
    std::vector<double> p;
    double start_energy;
    long steps_taken;
    long steps_per_temperature;
    double cooling;  // temperature ratio between two steps of the schedule
};
thread_local Walk *walk = nullptr;

double energy(void *xp)
{
    const auto *c = static_cast<const Configuration *>(xp);
    walk->box->to_p(c->v, walk->p.data());
    return std::log(walk->model->sum_of_squares(walk->p.data(), nullptr) / walk->start_energy);
}

void take_step(const gsl_rng *r, void *xp, double step_size)
{
    auto *c = static_cast<Configuration *>(xp);
    const std::size_t m = walk->box->size();
    const long temperature_step = walk->steps_taken++ / walk->steps_per_temperature;
    const double shrink = std::pow(walk->cooling, -0.5 * static_cast<double>(temperature_step));
    const std::size_t j = gsl_rng_uniform_int(r, m);
    const double lo = walk->box->lower(j), hi = walk->box->upper(j);
    double v = c->v[j] + (2.0 * gsl_rng_uniform(r) - 1.0) * step_size * (hi - lo) * shrink;
    if (v < lo) v = lo + (lo - v);  // reflect at the walls of the box
    if (v > hi) v = hi - (v - hi);
    c->v[j] = std::fmin(std::fmax(v, lo), hi);
}

double distance(void *xp, void *yp)
{
    const auto *a = static_cast<const Configuration *>(xp), *b = static_cast<const Configuration *>(yp);
    double d = 0.0;
    for (std::size_t j = 0; j < walk->box->size(); ++j) d += (a->v[j] - b->v[j]) * (a->v[j] - b->v[j]);
    return std::sqrt(d);
}

constexpr double kStartTemperature = 1.0;
constexpr double kFinalTemperature = 1e-4;
constexpr int kStepsPerTemperaturePerParameter = 10;
constexpr double kStepSize = 0.5;  // half the box at the start

}  // namespace

int fit_annealing(ExpModel &model, std::vector<double> &p, int max_iter, double tol)
{
    const std::size_t m = p.size();
    if (m > kMaxFitted) return MatNonConv;
    const double start_ssr = model.sum_of_squares(p.data(), nullptr);
    if (max_iter > 0 && start_ssr > 0.0) {
        GlobalBox box(model.lower(), model.upper(), p);
        const double cooling = std::pow(kStartTemperature / kFinalTemperature, 1.0 / max_iter);
        Walk w{&model, &box, p, start_ssr, 0, static_cast<long>(kStepsPerTemperaturePerParameter * m),
               cooling};
        walk = &w;

        Configuration start{};
        for (std::size_t j = 0; j < m; ++j) start.v[j] = box.to_v(j, p[j]);

        gsl_siman_params_t schedule{};
        schedule.n_tries = 1;
        schedule.iters_fixed_T = static_cast<int>(w.steps_per_temperature);
        schedule.step_size = kStepSize;
        schedule.k = 1.0;
        schedule.t_initial = kStartTemperature;
        schedule.mu_t = cooling;
        schedule.t_min = kFinalTemperature;

        gsl_rng *rng = gsl_rng_alloc(gsl_rng_mt19937);
        gsl_rng_set(rng, kSearchSeed);
        Configuration best = start;
        gsl_siman_solve(rng, &best, energy, take_step, distance, nullptr, nullptr, nullptr, nullptr,
                        sizeof(Configuration), schedule);
        gsl_rng_free(rng);
        walk = nullptr;

        std::vector<double> found(m);
        box.to_p(best.v, found.data());
        // siman returns the best configuration it met; keep the start if nothing beat it.
        if (model.sum_of_squares(found.data(), nullptr) < start_ssr) p = found;
    }
    move_inside(p, model.lower(), model.upper());
    return fit_marquardt(model, p, max_iter, tol);
}

}  // namespace tpmath
