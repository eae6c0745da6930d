// Every number of a simulated experiment finite before it is written (finite_check.h).
#include "finite_check.h"

#include <charconv>
#include <cmath>

namespace seqsim {
namespace {

// The shortest form that reads back as the same double; infinities and NaN come out as words.
std::string text_of(double v)
{
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

}  // namespace

// The data points are looked at before the echoes, so a bad data point is reported even when an
// echo is bad too. Points are counted from 0, echoes from 1. Only an echo's time and magnitude are
// checked.
std::string first_non_finite(const Simulation &sim, const std::vector<EchoPoint> &echoes)
{
    for (std::size_t i = 0; i < sim.data.size(); ++i) {
        const std::complex<double> p = sim.data[i];
        if (!std::isfinite(p.real()) || !std::isfinite(p.imag()))
            return "point " + std::to_string(i) + " of the data set is " + text_of(p.real()) + " " +
                   text_of(p.imag());
    }
    for (std::size_t i = 0; i < echoes.size(); ++i) {
        const EchoPoint &e = echoes[i];
        if (!std::isfinite(e.time_s) || !std::isfinite(e.magnitude))
            return "echo " + std::to_string(i + 1) + " lies at time " + text_of(e.time_s) +
                   " s with magnitude " + text_of(e.magnitude);
    }
    return "";
}

}  // namespace seqsim
