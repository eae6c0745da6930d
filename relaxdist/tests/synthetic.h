// Decays of known distributions for the tests, from the kernels' closed forms.
#ifndef RELAXDIST_TESTS_SYNTHETIC_H
#define RELAXDIST_TESTS_SYNTHETIC_H

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "measurement.h"

namespace relaxdist::testing {

// Times from step to count x step.
inline std::vector<double> even_times(int count, double step)
{
    std::vector<double> t;
    for (int i = 1; i <= count; ++i) t.push_back(i * step);
    return t;
}

// A sum of exponentials exp(-t/T) (amplitude, T), with Gaussian noise of deviation sigma.
inline Measurement decay(const std::vector<double> &t, const std::vector<std::pair<double, double>> &components,
                         double sigma = 0.0, unsigned seed = 1)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(0.0, sigma > 0.0 ? sigma : 1.0);
    Measurement m;
    m.first = t;
    m.signal.resize(static_cast<Eigen::Index>(t.size()), 1);
    for (std::size_t i = 0; i < t.size(); ++i) {
        double y = 0.0;
        for (const auto &[amplitude, time] : components) y += amplitude * std::exp(-t[i] / time);
        m.signal(static_cast<Eigen::Index>(i), 0) = y + (sigma > 0.0 ? noise(random) : 0.0);
    }
    return m;
}

}  // namespace relaxdist::testing

#endif
