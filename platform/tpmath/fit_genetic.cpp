// Genetic-algorithm fits on NLopt's evolutionary algorithm ISRES (improved stochastic ranking
// evolution strategy), refined at the end by the Marquardt fit.
//
// ISRES evolves a population of 20 * (m + 1) parameter sets inside the bounded box of GlobalBox
// (every member honours the bounds) by selection, recombination and mutation. max_iter
// generations are bred, and the best member is then polished by the Marquardt fit, as
// evolutionary fits are usually finished. (NLopt's other evolutionary strategy, ESCH, was tried
// and dropped: within the same number of generations it often missed the right basin.)
#include <nlopt.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "optimisers.h"
#include "param_map.h"
#include "tpmath.h"

namespace tpmath {
namespace {

struct Search {
    ExpModel *model;
    const GlobalBox *box;
    std::vector<double> p;
    std::vector<double> best_v;
    double best_ssr;
};

double objective(unsigned n, const double *v, double * /*grad*/, void *data)
{
    auto &s = *static_cast<Search *>(data);
    s.box->to_p(v, s.p.data());
    const double ssr = s.model->sum_of_squares(s.p.data(), nullptr);
    if (ssr < s.best_ssr) {
        s.best_ssr = ssr;
        s.best_v.assign(v, v + n);
    }
    return ssr;
}

// Population for m fitted parameters (NLopt's own default for ISRES).
unsigned population_for(std::size_t m)
{
    return static_cast<unsigned>(20 * (m + 1));
}

}  // namespace

int fit_genetic(ExpModel &model, std::vector<double> &p, int max_iter, double tol)
{
    const std::size_t m = p.size();
    if (max_iter > 0) {
        GlobalBox box(model.lower(), model.upper(), p);
        std::vector<double> v(m), lo(m), hi(m);
        for (std::size_t j = 0; j < m; ++j) {
            v[j] = box.to_v(j, p[j]);
            lo[j] = box.lower(j);
            hi[j] = box.upper(j);
        }
        Search s{&model, &box, p, v, model.sum_of_squares(p.data(), nullptr)};

        nlopt_opt opt = nlopt_create(NLOPT_GN_ISRES, static_cast<unsigned>(m));
        if (opt) {
            const unsigned population = population_for(m);
            const std::int64_t evaluations =
                std::min<std::int64_t>(std::int64_t{population} * max_iter, INT_MAX);
            nlopt_srand(kSearchSeed);
            nlopt_set_lower_bounds(opt, lo.data());
            nlopt_set_upper_bounds(opt, hi.data());
            nlopt_set_min_objective(opt, objective, &s);
            nlopt_set_population(opt, population);
            nlopt_set_maxeval(opt, static_cast<int>(evaluations));
            double minf = 0.0;
            nlopt_optimize(opt, v.data(), &minf);
            nlopt_destroy(opt);
            box.to_p(s.best_v.data(), p.data());
        }
    }
    move_inside(p, model.lower(), model.upper());
    return fit_marquardt(model, p, max_iter, tol);
}

}  // namespace tpmath
