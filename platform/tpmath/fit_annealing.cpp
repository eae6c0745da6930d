// Simulated-annealing fits: GSL's siman on the rates, the best point polished by the separable
// Marquardt fit.
//
// The walk explores the box of rate_search_box (every trial point honours the bounds), one rate at
// a time, on at most kSearchPoints points. The energy is the logarithm of the sum of squares
// relative to the start: the fixed temperature schedule (1 down to 1e-4 in max_iter steps) then
// means the same for every data set, and the walk still tells good fits from better ones when the
// sum of squares has fallen by many decades. The neighbourhood shrinks with the square root of the
// temperature, from half the box to a hundredth of that.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_rng.h>
#include <gsl/gsl_siman.h>

#include <cmath>
#include <optional>

#include "optimisers.h"
#include "param_map.h"
#include "rate_grid.h"
#include "rate_objective.h"
#include "tpmath/tpmath.h"

namespace tpmath {
namespace {

// A configuration of the walk: the box coordinates of the fitted rates (at most 127, as parameter
// indices are bytes).
constexpr std::size_t kMaxRates = 128;
struct Configuration {
    double v[kMaxRates];
};

// siman's energy and step functions take no user data, so the fit in progress is reached here.
struct Walk {
    RateObjective *objective;
    const GlobalBox *box;
    std::vector<double> rates;
    double start_energy;
    long steps_taken;
    long steps_per_temperature;
    double cooling;  // temperature ratio between two steps of the schedule
};
thread_local Walk *walk = nullptr;

double energy(void *xp)
{
    const auto *c = static_cast<const Configuration *>(xp);
    walk->box->to_p(c->v, walk->rates.data());
    return std::log((*walk->objective)(walk->rates.data()) / walk->start_energy);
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
constexpr int kStepsPerTemperaturePerRate = 10;
constexpr double kStepSize = 0.5;  // half the box at the start

}  // namespace

Fit fit_annealing(const ExpProblem &problem, const std::vector<double> &start, int max_iter, double tol)
{
    std::optional<ExpProblem> thinned;
    const ExpProblem &search = search_points(problem, thinned);
    const std::size_t m = search.rates().size();
    if (m == 0 || m > kMaxRates) return separable_marquardt(problem, start, max_iter, tol);

    RateObjective objective(search, start);
    const double start_ssr = objective.best_ssr();
    if (start_ssr > 0.0) {
        const RateBox limits = rate_search_box(search, rate_grid(search));
        const GlobalBox box(limits.lo, limits.hi, limits.scale);
        const double cooling = std::pow(kStartTemperature / kFinalTemperature, 1.0 / max_iter);
        Walk w{&objective, &box, std::vector<double>(m),
               start_ssr,  0,    static_cast<long>(kStepsPerTemperaturePerRate * m),
               cooling};
        walk = &w;

        Configuration first{};
        const std::vector<double> rates = rates_of(search, start);
        for (std::size_t j = 0; j < m; ++j) first.v[j] = box.to_v(j, rates[j]);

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
        gsl_siman_solve(rng, &first, energy, take_step, distance, nullptr, nullptr, nullptr, nullptr,
                        sizeof(Configuration), schedule);
        gsl_rng_free(rng);
        walk = nullptr;
    }
    // The objective remembers the best point the walk met, the start when nothing beat it.
    return finish_search(problem, start, objective.best(), MatOk, max_iter, tol);
}

}  // namespace tpmath
