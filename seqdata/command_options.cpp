// Parsing the options seqdata and seqseries share (command_options.h).
#include "command_options.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace seqdata {

// Refused: empty text, trailing text such as "3ms", a leading '+' or space (from_chars takes
// neither), out-of-range values, and inf or nan (isfinite).
double parse_number(const std::string &text, const std::string &what)
{
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
        throw std::invalid_argument(what + " takes a plain decimal number, not \"" + text + "\"");
    return v;
}

bool take_extract_option(const std::vector<std::string> &args, std::size_t &i, ExtractOptions &options)
{
    const std::string &a = args[i];
    // Moves i onto the option's next word; a names the option in the message because it was bound
    // before i moved.
    auto next = [&](const char *what) -> const std::string & {
        if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs " + what);
        return args[++i];
    };
    if (a == "--points") {
        const std::string v = next("top, mean N, first or all");
        if (v == "top") {
            options.points = PointChoice::Top;
        } else if (v == "first") {
            options.points = PointChoice::First;
        } else if (v == "all") {
            options.points = PointChoice::All;
        } else if (v == "mean" || v.rfind("mean ", 0) == 0) {
            const std::string n = v == "mean" ? next("mean N: a number of points") : v.substr(5);
            int count = 0;
            const auto r = std::from_chars(n.data(), n.data() + n.size(), count);
            if (n.empty() || r.ec != std::errc() || r.ptr != n.data() + n.size() || count < 1)
                throw std::invalid_argument("--points mean takes a whole number of points from 1, not \"" + n + "\"");
            options.points = PointChoice::Mean;
            options.mean_points = count;
        } else {
            throw std::invalid_argument("--points takes top, mean N, first or all, not \"" + v + "\"");
        }
        return true;
    }
    if (a == "--phase") {
        const std::string v = next("auto, none or an angle in degrees");
        // Each --phase clears both settings, so the last one given wins; auto leaves neither set.
        options.phase_deg.reset();
        options.phase_none = false;
        if (v == "none")
            options.phase_none = true;
        else if (v != "auto")
            options.phase_deg = parse_number(v, "--phase (auto, none or degrees)");
        return true;
    }
    if (a == "--part") {
        const std::string v = next("real or magnitude");
        if (v == "real")
            options.part = Part::Real;
        else if (v == "magnitude")
            options.part = Part::Magnitude;
        else
            throw std::invalid_argument("--part takes real or magnitude, not \"" + v + "\"");
        return true;
    }
    // i is left where it was, for the caller to try its own options.
    return false;
}

std::string number_text(double v)
{
    char buffer[32];
    // With no format, to_chars writes the shortest text that reads back to v (0.1 gives "0.1"); 32
    // bytes hold any double.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

std::string xy_text(const std::vector<double> &x, const std::vector<double> &y)
{
    std::string out;
    // Writes as many lines as the shorter of x and y.
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) out += number_text(x[i]) + ' ' + number_text(y[i]) + '\n';
    return out;
}

}  // namespace seqdata
