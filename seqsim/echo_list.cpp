// The echo tops of a simulated experiment as X-Y text (echo_list.h).
#include "seqsim/echo_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace seqsim {

std::vector<EchoPoint> echo_points(const Simulation &sim)
{
    std::vector<EchoPoint> echoes;
    const double origin_us = sim.excitation_us >= 0.0 ? sim.excitation_us : 0.0;
    for (const WindowReport &w : sim.windows) {
        if (w.points <= 0) continue;
        // Halves go up, whatever the last bit of the top's place: every echo of a train whose top
        // lies half way between two points takes the same one.
        auto nearest = [&](double top) {
            return static_cast<int>(std::clamp<double>(std::floor(top + 0.5 + 1e-7), 0.0, w.points - 1.0));
        };
        int point = 0;
        if (w.train_top_point)
            // In a train, where its echoes refocus by the pulse timing, whichever coherence is
            // the strongest in the window: one timing for the whole list.
            point = nearest(*w.train_top_point);
        else if (std::strcmp(w.kind(), "echo") == 0 || std::strcmp(w.kind(), "after") == 0)
            point = nearest(w.echo.top_point);
        EchoPoint e;
        e.point = point;
        e.time_s = (w.first_point_us + point * w.dwell_us - origin_us) * 1e-6;
        const std::size_t at = w.data_offset + static_cast<std::size_t>(point);
        e.value = at < sim.data.size() ? sim.data[at] : Complex();
        e.magnitude = std::abs(e.value);
        echoes.push_back(e);
    }
    return echoes;
}

double echo_phase(const std::vector<EchoPoint> &echoes)
{
    Complex sum;
    for (const EchoPoint &e : echoes) sum += e.value;
    return std::arg(sum);
}

std::string echo_list_text(const std::vector<EchoPoint> &echoes, EchoValue value)
{
    const Complex turn = value == EchoValue::PhasedReal ? std::polar(1.0, -echo_phase(echoes)) : Complex(1.0);
    std::string out;
    char buffer[32];
    for (const EchoPoint &e : echoes) {
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, e.time_s).ptr);
        out += ' ';
        const double y = value == EchoValue::PhasedReal ? (e.value * turn).real() : e.magnitude;
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, y).ptr);
        out += '\n';
    }
    return out;
}

}  // namespace seqsim
