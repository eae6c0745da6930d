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
        int point = 0;
        if (std::strcmp(w.kind(), "echo") == 0 || std::strcmp(w.kind(), "after") == 0)
            // Halves go up, whatever the last bit of the top's place: every echo of a train whose
            // top lies half way between two points takes the same one.
            point = static_cast<int>(
                std::clamp<double>(std::floor(w.echo.top_point + 0.5 + 1e-7), 0.0, w.points - 1.0));
        EchoPoint e;
        e.point = point;
        e.time_s = (w.first_point_us + point * w.dwell_us - origin_us) * 1e-6;
        const std::size_t at = w.data_offset + static_cast<std::size_t>(point);
        e.magnitude = at < sim.data.size() ? std::abs(sim.data[at]) : 0.0;
        echoes.push_back(e);
    }
    return echoes;
}

std::string echo_list_text(const std::vector<EchoPoint> &echoes)
{
    std::string out;
    char buffer[32];
    for (const EchoPoint &e : echoes) {
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, e.time_s).ptr);
        out += ' ';
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, e.magnitude).ptr);
        out += '\n';
    }
    return out;
}

}  // namespace seqsim
