// Drawing an inversion as SVG.
#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/xml_text.h"

namespace relaxdist {
namespace {

// Coordinates are written with two decimals, which is finer than one pixel, so the picture does
// not shift while the text stays short.
std::string fmt(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Axis and marker labels keep three significant figures; %g switches to exponent form for very
// small or large values, so 2.3e-9 prints as "2.3e-09".
std::string label(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

// A panel: a rectangle on the page and the data ranges that map onto it.
struct Panel {
    // The page rectangle (x, y, w, h) and the data ranges x0..x1 and y0..y1 that map onto its
    // edges.
    double x, y, w, h;
    double x0, x1, y0, y1;
    bool log_x = false;
    // On a log axis both ends and the value go through log10, so x0 and v must then be above zero.
    // With x0 = 1e-3, x1 = 10 and v = 0.1, t = (-1 + 3) / (1 + 3) = 0.5, the panel's middle.
    // Clamping t to -0.05..1.05 keeps values outside the range at most 5 % of the width beyond the
    // frame.
    double px(double v) const
    {
        const double t = log_x ? (std::log10(v) - std::log10(x0)) / (std::log10(x1) - std::log10(x0)) : (v - x0) / (x1 - x0);
        return x + w * std::clamp(t, -0.05, 1.05);
    }
    // The page's y grows downward, so y0 maps to the bottom edge y + h and y1 to the top edge y.
    // The same 5 % clamp applies.
    double py(double v) const { return y + h - h * std::clamp((v - y0) / (y1 - y0), -0.05, 1.05); }
};

// The title sits 6 px above the rectangle and the axis label 30 px below its centre. Only the four
// ends of the ranges are labelled.
std::string frame(const Panel &p, const std::string &title, const std::string &x_label)
{
    std::string out = "<rect x=\"" + fmt(p.x) + "\" y=\"" + fmt(p.y) + "\" width=\"" + fmt(p.w) + "\" height=\"" + fmt(p.h) +
                      "\" fill=\"none\" stroke=\"#444\"/>\n";
    out += "<text x=\"" + fmt(p.x) + "\" y=\"" + fmt(p.y - 6) + "\" font-size=\"13\">" + report::xml_escaped(title) + "</text>\n";
    out += "<text x=\"" + fmt(p.x + p.w / 2) + "\" y=\"" + fmt(p.y + p.h + 30) + "\" font-size=\"11\" text-anchor=\"middle\">" +
           report::xml_escaped(x_label) + "</text>\n";
    // Ticks: the ends of each axis.
    out += "<text x=\"" + fmt(p.x) + "\" y=\"" + fmt(p.y + p.h + 14) + "\" font-size=\"10\">" + label(p.x0) + "</text>\n";
    // An end anchor makes the x1 label finish at the right edge instead of running past it.
    out += "<text x=\"" + fmt(p.x + p.w) + "\" y=\"" + fmt(p.y + p.h + 14) + "\" font-size=\"10\" text-anchor=\"end\">" +
           label(p.x1) + "</text>\n";
    // Both y labels end 4 px left of the frame: y1 at its top and y0 at its bottom.
    out += "<text x=\"" + fmt(p.x - 4) + "\" y=\"" + fmt(p.y + 10) + "\" font-size=\"10\" text-anchor=\"end\">" + label(p.y1) +
           "</text>\n";
    out += "<text x=\"" + fmt(p.x - 4) + "\" y=\"" + fmt(p.y + p.h) + "\" font-size=\"10\" text-anchor=\"end\">" + label(p.y0) +
           "</text>\n";
    return out;
}

// The loop runs over xs and indexes ys with the same i, so ys needs at least as many entries as
// xs.
std::string polyline(const Panel &p, const std::vector<double> &xs, const std::vector<double> &ys, const std::string &style)
{
    std::string out = "<polyline fill=\"none\" " + style + " points=\"";
    for (std::size_t i = 0; i < xs.size(); ++i) out += fmt(p.px(xs[i])) + "," + fmt(p.py(ys[i])) + " ";
    return out + "\"/>\n";
}

std::string dots(const Panel &p, const std::vector<double> &xs, const std::vector<double> &ys, const std::string &colour)
{
    std::string out = "<g fill=\"" + colour + "\">";
    // Integer division thins long series to roughly 800 circles. 4,096 points give step 5 and 820
    // circles; anything under 1,600 points is drawn whole.
    const std::size_t step = std::max<std::size_t>(1, xs.size() / 800);
    for (std::size_t i = 0; i < xs.size(); i += step)
        out += "<circle cx=\"" + fmt(p.px(xs[i])) + "\" cy=\"" + fmt(p.py(ys[i])) + "\" r=\"1.5\"/>";
    return out + "</g>\n";
}

// v must not be empty. A flat series (hi equal to lo) is widened to lo..lo+1, so px and py never
// divide by zero.
std::pair<double, double> range_of(const std::vector<double> &v)
{
    double lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
    if (!(hi > lo)) hi = lo + 1.0;
    return {lo, hi};
}

// The line spans the panel's full height at x, with its text 3 px to the right near the top.
std::string vertical(const Panel &p, double x, const std::string &style, const std::string &text)
{
    return "<line x1=\"" + fmt(p.px(x)) + "\" y1=\"" + fmt(p.y) + "\" x2=\"" + fmt(p.px(x)) + "\" y2=\"" + fmt(p.y + p.h) + "\" " +
           style + "/>\n<text x=\"" + fmt(p.px(x) + 3) + "\" y=\"" + fmt(p.y + 12) + "\" font-size=\"10\">" +
           report::xml_escaped(text) + "</text>\n";
}

// The data (every row of a map laid end to end along its times is too much: its first row and
// its last) with the fit.
std::string data_panels(const Measurement &m, const Inversion &inv, double top)
{
    // For a map, only row 0 and the last row of first are drawn, each along the second axis. A
    // single decay is one column, indexed by point.
    std::vector<std::size_t> rows_shown = {0};
    if (m.is_map()) rows_shown.push_back(m.first.size() - 1);
    const std::vector<double> &xs = m.is_map() ? m.second : m.first;
    std::vector<double> all_y, residuals;
    // A first pass gathers every shown value, so both map rows share one data scale and one
    // residual scale.
    for (std::size_t r : rows_shown)
        for (std::size_t j = 0; j < xs.size(); ++j) {
            const auto i = m.is_map() ? static_cast<Eigen::Index>(r) : static_cast<Eigen::Index>(j);
            const auto c = m.is_map() ? static_cast<Eigen::Index>(j) : 0;
            all_y.push_back(m.signal(i, c));
            residuals.push_back(m.signal(i, c) - inv.fit(i, c));
        }
    const auto [x0, x1] = range_of(xs);
    const auto [y0, y1] = range_of(all_y);
    const auto [r0, r1] = range_of(residuals);
    // The residual axis is symmetric about zero, so zero always lies at its middle.
    const double rmax = std::max(std::abs(r0), std::abs(r1));
    Panel data{70, top, 380, 200, x0, x1, y0, y1};
    // The residual panel sits 50 px below the 200 px data panel and shares its x range.
    Panel resid{70, top + 250, 380, 90, x0, x1, -rmax, rmax};
    const std::string unit = m.is_map() ? "time (s)" : (inv.settings.kernel.first == Kernel::Diffusion ? "b (s/m^2)" : "time (s)");
    std::string out = frame(data, m.is_map() ? "data (first and last rows) and fit" : "data and fit", unit);
    out += frame(resid, "residuals (rms " + label(inv.residual_rms) + ")", unit);
    // A second pass draws each row: the data as dots, the fit as a red line, and the residuals as
    // dots below.
    for (std::size_t k = 0; k < rows_shown.size(); ++k) {
        std::vector<double> y, f, res;
        for (std::size_t j = 0; j < xs.size(); ++j) {
            const auto i = m.is_map() ? static_cast<Eigen::Index>(rows_shown[k]) : static_cast<Eigen::Index>(j);
            const auto c = m.is_map() ? static_cast<Eigen::Index>(j) : 0;
            y.push_back(m.signal(i, c));
            f.push_back(inv.fit(i, c));
            res.push_back(m.signal(i, c) - inv.fit(i, c));
        }
        out += dots(data, xs, y, "#888");
        out += polyline(data, xs, f, "stroke=\"#c00\" stroke-width=\"1.5\"");
        out += dots(resid, xs, res, "#555");
    }
    return out;
}

std::string distribution_panel(const Inversion &inv, double top)
{
    const Kernel k = inv.settings.kernel.first;
    std::string out;
    // An empty grid2 means a one-dimensional distribution, held in column 0.
    if (inv.grid2.empty()) {
        std::vector<double> f(inv.grid1.size());
        for (std::size_t i = 0; i < f.size(); ++i) f[i] = inv.distribution(static_cast<Eigen::Index>(i), 0);
        double high = *std::max_element(f.begin(), f.end());
        // The y range grows to the band's top, so the band is not clipped at 105 %.
        if (inv.intervals) high = std::max(high, inv.intervals->band_high.maxCoeff());
        Panel p{530, top, 380, 340, inv.grid1.front(), inv.grid1.back(), 0.0, high > 0 ? high * 1.05 : 1.0, true};
        out += frame(p, quantity_name(k) + " distribution", quantity_name(k) + " (" + quantity_unit(k) + ")");
        if (inv.intervals) {
            // The polygon follows the upper edge left to right and then the lower edge right to
            // left, which closes the band.
            std::string band = "<polygon fill=\"#9cf\" fill-opacity=\"0.5\" points=\"";
            for (std::size_t i = 0; i < f.size(); ++i)
                band += fmt(p.px(inv.grid1[i])) + "," + fmt(p.py(inv.intervals->band_high(static_cast<Eigen::Index>(i), 0))) + " ";
            // Writing i-- > 0 counts down to index 0 without the unsigned index wrapping.
            for (std::size_t i = f.size(); i-- > 0;)
                band += fmt(p.px(inv.grid1[i])) + "," + fmt(p.py(inv.intervals->band_low(static_cast<Eigen::Index>(i), 0))) + " ";
            out += band + "\"/>\n";
        }
        out += polyline(p, inv.grid1, f, "stroke=\"#036\" stroke-width=\"1.8\"");
        for (const Cutoff &c : inv.numbers.cutoffs)
            out += vertical(p, c.at, "stroke=\"#080\" stroke-dasharray=\"5,3\"", "cut-off " + label(c.at));
        for (const Peak &peak : inv.numbers.peaks)
            out += vertical(p, peak.position[0], "stroke=\"#c60\" stroke-width=\"0.8\"", label(peak.position[0]));
        return out;
    }
    // A map: cells shaded by amplitude, the T2 projection above it and the first dimension's to
    // its right.
    Panel p{530, top + 80, 300, 260, inv.grid2.front(), inv.grid2.back(), std::log10(inv.grid1.front()),
            std::log10(inv.grid1.back()), true};
    // The vertical range already holds log10 of grid1, so py is linear in log10 of the first
    // quantity. Cells are placed by index rather than through py, each of equal size.
    out += frame(p, quantity_name(k) + "-T2 map (rows " + quantity_name(k) + ", " + label(inv.grid1.front()) + " to " +
                        label(inv.grid1.back()) + " " + quantity_unit(k) + ")",
                 "T2 (s)");
    // Amplitudes are scaled by the largest. An all-zero map uses 1 to avoid dividing by zero.
    const double high = inv.distribution.maxCoeff() > 0 ? inv.distribution.maxCoeff() : 1.0;
    const double cw = p.w / static_cast<double>(inv.grid2.size()), ch = p.h / static_cast<double>(inv.grid1.size());
    out += "<g>";
    for (std::size_t i = 0; i < inv.grid1.size(); ++i)
        for (std::size_t j = 0; j < inv.grid2.size(); ++j) {
            const double v = inv.distribution(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) / high;
            // Cells under 1 % of the maximum are skipped; they would be nearly white anyway.
            if (v < 0.01) continue;
            // A full cell gets shade 35 (dark blue) and a half cell 145. Red and green share the
            // shade while blue stays 255.
            const int shade = static_cast<int>(255 - 220 * v);
            // Row i is counted up from the bottom edge. The extra 0.3 px overlaps neighbours to
            // hide seams between cells.
            out += "<rect x=\"" + fmt(p.x + cw * static_cast<double>(j)) + "\" y=\"" + fmt(p.y + p.h - ch * static_cast<double>(i + 1)) +
                   "\" width=\"" + fmt(cw + 0.3) + "\" height=\"" + fmt(ch + 0.3) + "\" fill=\"rgb(" + std::to_string(shade) + "," +
                   std::to_string(shade) + ",255)\"/>";
        }
    out += "</g>\n";
    // Column sums project the map onto grid2; row sums project it onto grid1.
    const Eigen::VectorXd along2 = inv.distribution.colwise().sum().transpose();
    const Eigen::VectorXd along1 = inv.distribution.rowwise().sum();
    // The 60 px projection panel above the map reuses its horizontal mapping. The map starts 80 px
    // lower, which leaves a 20 px gap.
    Panel top_panel{p.x, top, p.w, 60, p.x0, p.x1, 0.0, along2.maxCoeff() > 0 ? along2.maxCoeff() : 1.0, true};
    std::vector<double> v2(along2.data(), along2.data() + along2.size());
    out += polyline(top_panel, inv.grid2, v2, "stroke=\"#036\"");
    // Cut-offs are drawn on the map, against its grid2 axis.
    for (const Cutoff &c : inv.numbers.cutoffs) out += vertical(p, c.at, "stroke=\"#080\" stroke-dasharray=\"5,3\"", label(c.at));
    std::string right = "<polyline fill=\"none\" stroke=\"#036\" points=\"";
    const double m1 = along1.maxCoeff() > 0 ? along1.maxCoeff() : 1.0;
    // This projection is drawn by hand: up to 60 px right of the map, with each point at the
    // vertical centre of its cell row.
    for (std::size_t i = 0; i < inv.grid1.size(); ++i)
        right += fmt(p.x + p.w + 5 + 60 * along1(static_cast<Eigen::Index>(i)) / m1) + "," +
                 fmt(p.y + p.h - ch * (static_cast<double>(i) + 0.5)) + " ";
    out += right + "\"/>\n";
    // position[1] lies on the grid2 axis. position[0] goes through log10 and a linear map without
    // py's clamp.
    for (const Peak &peak : inv.numbers.peaks)
        out += "<circle cx=\"" + fmt(p.px(peak.position[1])) + "\" cy=\"" +
               fmt(p.y + p.h - p.h * (std::log10(peak.position[0]) - p.y0) / (p.y1 - p.y0)) +
               "\" r=\"4\" fill=\"none\" stroke=\"#c60\" stroke-width=\"1.5\"/>\n";
    return out;
}

std::string weight_panel(const Inversion &inv, double top)
{
    // With fewer than two weights tried there is no curve to draw, and the panel is left out.
    if (inv.tried.size() < 2) return "";
    const bool lcurve = inv.settings.rule == WeightRule::LCurve;
    std::vector<double> xs, ys;
    for (const WeightPoint &w : inv.tried) {
        // Half of log10 of a sum of squares is log10 of the norm. The 1e-300 floor keeps an
        // all-zero solution off log10(0).
        xs.push_back(lcurve ? 0.5 * std::log10(w.residual_ss) : w.alpha);
        ys.push_back(lcurve ? 0.5 * std::log10(std::max(w.solution_ss, 1e-300)) : std::log10(w.gcv));
    }
    const auto [x0, x1] = range_of(xs);
    const auto [y0, y1] = range_of(ys);
    // Only the GCV plot needs a logarithmic x axis; the L-curve's coordinates are already
    // logarithms.
    Panel p{70, top, 840, 160, x0, x1, y0, y1, !lcurve};
    std::string out = frame(p, lcurve ? "L-curve: log10 solution norm against log10 residual norm" : "log10 GCV against the weight",
                            lcurve ? "log10 residual norm" : "alpha");
    out += polyline(p, xs, ys, "stroke=\"#333\"");
    out += dots(p, xs, ys, "#333");
    if (!lcurve) out += vertical(p, inv.alpha, "stroke=\"#c00\"", "chosen " + label(inv.alpha));
    return out;
}

}  // namespace

// On a 960 by 660 page, the data panels take the left and the distribution the right from y = 30,
// and the weight panel spans the width from y = 450.
std::string svg_plot(const Measurement &m, const Inversion &inv)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"960\" height=\"660\" font-family=\"sans-serif\">\n"
                      "<rect width=\"960\" height=\"660\" fill=\"white\"/>\n";
    out += data_panels(m, inv, 30);
    out += distribution_panel(inv, 30);
    out += weight_panel(inv, 450);
    return out + "</svg>\n";
}

}  // namespace relaxdist
