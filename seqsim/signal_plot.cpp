// The SVG picture of a simulated experiment (signal_plot.h).
#include "signal_plot.h"

#include "report/xml_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace seqsim {
namespace {

// Picture width in pixels; the height is 420 for one acquisition window and 720 when a second row
// of plots follows.
constexpr double kWidth = 960.0;
constexpr char kRealColour[] = "#1f77b4";
constexpr char kImaginaryColour[] = "#ff7f0e";
constexpr char kMagnitudeColour[] = "#222222";
constexpr char kEchoColour[] = "#d62728";
// The legend compares against this colour to draw a filled box instead of a line.
constexpr char kWindowColour[] = "#e3ecf7";

using Points = std::vector<std::pair<double, double>>;

std::string fixed(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Labels use %g; anything smaller than 1e-12 in size prints as 0, so a tick value left with a
// rounding residue such as 5e-17 shows as 0.
std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::fabs(v) < 1e-12 ? 0.0 : v);
    return text;
}

// About `wanted` round values (1, 2 or 5 times a power of ten apart) between lo and hi.
std::vector<double> ticks(double lo, double hi, int wanted)
{
    std::vector<double> out;
    // An empty or reversed range, or a NaN bound, gives the single value lo.
    if (!(hi > lo)) return {lo};
    const double raw = (hi - lo) / wanted;
    // The ideal step is rounded up to 1, 2, 5 or 10 times its power of ten: lo 0, hi 37, wanted 8
    // gives raw 4.625, power 1 and step 5, so ticks 0, 5 up to 35.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= raw) break;
    }
    // Starts at the first multiple of step not below lo; the small tolerance keeps hi itself when
    // repeated adding lands just past it.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push_back(v);
    return out;
}

// Maps data values in x0..x1 and y0..y1 onto a pixel rectangle; the ranges built below never have
// zero width.
struct Frame {
    double left, top, width, height;
    double x0, x1, y0, y1;
    double px(double x) const { return left + (x - x0) / (x1 - x0) * width; }
    // SVG y grows downward, so y0 lands on the bottom edge and y1 on the top.
    double py(double y) const { return top + height - (y - y0) / (y1 - y0) * height; }
};

// A value range with a margin; never empty.
std::pair<double, double> padded(double lo, double hi, double margin)
{
    // A range of one value is widened by a tenth of its size each way, or by 1 around zero: 5
    // gives 4.5 to 5.5, 0 gives -1 to 1.
    if (!(hi > lo)) {
        const double half = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
        return {lo - half, hi + half};
    }
    // Otherwise each end moves out by margin times the span: 0 to 100 with margin 0.02 gives -2 to
    // 102.
    const double pad = (hi - lo) * margin;
    return {lo - pad, hi + pad};
}

// Builds the SVG document as text, one element per line in the order added, so later elements
// paint over earlier ones.
class Svg {
public:
    void add(const std::string &s) { out_ += s + "\n"; }
    const std::string &text() const { return out_; }

    // Text is XML-escaped; extra is pasted into the tag unchanged, so it has to begin with a
    // space.
    void label(double x, double y, const std::string &text, const char *anchor = "start", double size = 12,
               const char *extra = "")
    {
        add("<text x=\"" + fixed(x) + "\" y=\"" + fixed(y) + "\" font-size=\"" + number(size) +
            "\" text-anchor=\"" + anchor + "\"" + extra + ">" + report::xml_escaped(text) + "</text>");
    }

    void axes(const Frame &f, const std::string &title, const std::string &x_label,
              const std::string &y_label)
    {
        add("<rect x=\"" + fixed(f.left) + "\" y=\"" + fixed(f.top) + "\" width=\"" + fixed(f.width) +
            "\" height=\"" + fixed(f.height) + "\" fill=\"none\" stroke=\"#888\"/>");
        // About eight vertical grid lines labelled below the frame, then about five horizontal
        // ones labelled to its left.
        for (const double x : ticks(f.x0, f.x1, 8)) {
            const double p = f.px(x);
            add("<line x1=\"" + fixed(p) + "\" y1=\"" + fixed(f.top) + "\" x2=\"" + fixed(p) + "\" y2=\"" +
                fixed(f.top + f.height) + "\" stroke=\"#eee\"/>");
            label(p, f.top + f.height + 15, number(x), "middle", 11);
        }
        for (const double y : ticks(f.y0, f.y1, 5)) {
            const double p = f.py(y);
            add("<line x1=\"" + fixed(f.left) + "\" y1=\"" + fixed(p) + "\" x2=\"" + fixed(f.left + f.width) +
                "\" y2=\"" + fixed(p) + "\" stroke=\"#eee\"/>");
            label(f.left - 5, p + 4, number(y), "end", 11);
        }
        // A darker zero line is drawn only when zero lies strictly inside the y range.
        if (f.y0 < 0 && f.y1 > 0)
            add("<line x1=\"" + fixed(f.left) + "\" y1=\"" + fixed(f.py(0)) + "\" x2=\"" +
                fixed(f.left + f.width) + "\" y2=\"" + fixed(f.py(0)) + "\" stroke=\"#bbb\"/>");
        label(f.left, f.top - 8, title, "start", 13, " font-weight=\"bold\"");
        label(f.left + f.width / 2, f.top + f.height + 32, x_label, "middle", 12);
        const std::string y = fixed(f.top + f.height / 2);
        // The y label is rotated a quarter turn about a point 48 pixels left of the frame, at its
        // middle height.
        add("<text x=\"0\" y=\"0\" font-size=\"12\" text-anchor=\"middle\" transform=\"translate(" +
            fixed(f.left - 48) + "," + y + ") rotate(-90)\">" + report::xml_escaped(y_label) + "</text>");
    }

    // A trace; where points crowd more than two to a pixel column, each column keeps its first,
    // lowest, highest and last value, which draws the same envelope with far fewer points.
    void trace(const Frame &f, const Points &points, const char *colour, double width, const char *dash = "")
    {
        if (points.empty()) return;
        std::string path;
        auto to = [&](double x, double y) {
            // Values are clamped to 2 pixels beyond the frame, so points off the range stay at its
            // edge instead of running across the picture.
            path += (path.empty() ? "M" : " L") + fixed(x) + " " +
                    fixed(std::clamp(y, f.top - 2, f.top + f.height + 2));
        };
        const double span = std::fabs(f.px(points.back().first) - f.px(points.front().first));
        // Every point is drawn unless there are more than two per pixel column: over an 800 pixel
        // span up to 1602 points go in whole.
        if (static_cast<double>(points.size()) <= 2.0 * span + 2.0) {
            for (const auto &[x, y] : points) to(f.px(x), f.py(y));
        } else {
            std::size_t i = 0;
            while (i < points.size()) {
                const double column = std::floor(f.px(points[i].first));
                double low = f.py(points[i].second), high = low, first = low, last = low;
                std::size_t j = i + 1;
                for (; j < points.size() && std::floor(f.px(points[j].first)) == column; ++j) {
                    const double y = f.py(points[j].second);
                    // Because pixel y is flipped, low keeps the largest pixel value and high the
                    // smallest.
                    low = std::max(low, y);
                    high = std::min(high, y);
                    last = y;
                }
                to(column + 0.5, first);
                // A column holding one point gives one vertex, a crowded column four, however many
                // points it holds.
                if (j - i > 1) {
                    to(column + 0.5, low);
                    to(column + 0.5, high);
                    to(column + 0.5, last);
                }
                i = j;
            }
        }
        // An empty dash gives a solid line; any other text becomes the stroke-dasharray pattern.
        add("<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" +
            number(width) + "\"" + (*dash ? std::string(" stroke-dasharray=\"") + dash + "\"" : "") + "/>");
    }

    void legend(double x, double y, const std::vector<std::pair<std::string, std::string>> &entries)
    {
        for (const auto &[colour, text] : entries) {
            // The window colour gets a filled box, matching the shaded window bands; the echo
            // colour a dashed line, every other colour a solid one.
            if (colour == kWindowColour) {
                add("<rect x=\"" + fixed(x) + "\" y=\"" + fixed(y - 8) +
                    "\" width=\"18\" height=\"10\" fill=\"" + colour + "\" stroke=\"#9ab\"/>");
            } else {
                add("<line x1=\"" + fixed(x) + "\" y1=\"" + fixed(y - 3) + "\" x2=\"" + fixed(x + 18) +
                    "\" y2=\"" + fixed(y - 3) + "\" stroke=\"" + colour + "\" stroke-width=\"2\"" +
                    (colour == kEchoColour ? " stroke-dasharray=\"4 3\"" : "") + "/>");
            }
            label(x + 23, y + 1, text, "start", 11);
            // Each entry moves x on by an estimated text width of 6.5 pixels per character, plus
            // 28 for the swatch and gap.
            x += 28 + 6.5 * static_cast<double>(text.size());
        }
    }

private:
    std::string out_;
};

// Scale and name for a time axis: per_us turns a time in microseconds into the shown unit.
struct TimeUnit {
    double per_us;
    const char *name;
};

TimeUnit unit_for(double span_us)
{
    // Spans above 0.5 s use seconds and above 5 ms milliseconds: a span of 12000 us gives per_us
    // 0.001, shown as 12 ms.
    if (span_us > 5e5) return {1e-6, "s"};
    if (span_us > 5e3) return {1e-3, "ms"};
    return {1.0, "us"};
}

}  // namespace

std::string signal_plot_svg(const Simulation &sim, const std::vector<EchoPoint> &echoes)
{
    // More than one acquisition window adds a second row showing the first window in detail and
    // the echo magnitudes.
    const bool several = sim.windows.size() > 1;
    const double height = several ? 720.0 : 420.0;
    Svg svg;
    svg.add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    svg.add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fixed(kWidth) + "\" height=\"" +
            fixed(height) + "\" viewBox=\"0 0 " + fixed(kWidth) + " " + fixed(height) +
            "\" font-family=\"sans-serif\">");
    svg.add("<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
    svg.label(20, 24, sim.program_name + " on \"" + sim.sample_name + "\"", "start", 16,
              " font-weight=\"bold\"");
    std::string about = std::to_string(sim.scans) + " scans after " + std::to_string(sim.dummy_scans) +
                        " dummy, " + std::to_string(sim.windows.size()) + " acquisition" +
                        (several ? "s" : "") + " of " + std::to_string(sim.data_points) + " points, dwell " +
                        number(sim.dwell_us) + " us";
    if (sim.filter.found)
        about +=
            ", filter " + sim.filter.name + " (group delay " + number(sim.filter.group_delay_us) + " us)";
    svg.label(20, 44, about, "start", 12);

    // A negative excitation_us makes times count from the scan start; otherwise every time is
    // shifted so the first pulse's centre is 0.
    const double origin = sim.excitation_us >= 0.0 ? sim.excitation_us : 0.0;
    const char *origin_name =
        sim.excitation_us >= 0.0 ? "from the first pulse's centre" : "from the start of the scan";
    if (sim.windows.empty()) {
        svg.label(kWidth / 2, 200, "The program acquires nothing: the data set holds zeros.", "middle", 14);
        svg.add("</svg>");
        return svg.text();
    }

    // The signal over every window.
    double t_lo = std::numeric_limits<double>::infinity(), t_hi = -t_lo, y_lo = 0.0, y_hi = 0.0;
    // y_lo and y_hi start at 0, so zero is always inside the y range; the magnitude only raises
    // y_hi, as it is never negative.
    for (const WindowReport &w : sim.windows) {
        t_lo = std::min(t_lo, w.first_point_us - origin);
        t_hi = std::max(t_hi, w.first_point_us + (w.points - 1) * w.dwell_us - origin);
        // Points past the end of sim.data are skipped, here and in window_points.
        for (int j = 0; j < w.points && w.data_offset + j < sim.data.size(); ++j) {
            const std::complex<double> p = sim.data[w.data_offset + static_cast<std::size_t>(j)];
            y_lo = std::min({y_lo, p.real(), p.imag()});
            y_hi = std::max({y_hi, p.real(), p.imag(), std::abs(p)});
        }
    }
    // The unit is chosen on the total time span over all windows, in microseconds.
    const TimeUnit unit = unit_for(t_hi - t_lo);
    const auto [x0, x1] = padded(t_lo * unit.per_us, t_hi * unit.per_us, 0.02);
    const auto [ya, yb] = padded(y_lo, y_hi, 0.06);
    const Frame top{70, 90, kWidth - 100, 250, x0, x1, ya, yb};
    // The window bands are added before the axes and traces so grid and signal paint over them;
    // each band is at least 1 pixel wide.
    for (const WindowReport &w : sim.windows) {
        const double a = top.px((w.first_point_us - origin) * unit.per_us);
        const double b = top.px((w.first_point_us + (w.points - 1) * w.dwell_us - origin) * unit.per_us);
        svg.add("<rect x=\"" + fixed(a) + "\" y=\"" + fixed(top.top) + "\" width=\"" +
                fixed(std::max(b - a, 1.0)) + "\" height=\"" + fixed(top.height) + "\" fill=\"" +
                kWindowColour + "\"/>");
    }
    svg.axes(top, "Accumulated signal", std::string("time ") + origin_name + " (" + unit.name + ")",
             "signal (M0 x scans)");
    // part 0 picks the real part, 1 the imaginary part, 2 the magnitude; per_us scales the shifted
    // times into the axis unit.
    auto window_points = [&](const WindowReport &w, double per_us, int part) {
        Points points;
        for (int j = 0; j < w.points && w.data_offset + j < sim.data.size(); ++j) {
            const std::complex<double> p = sim.data[w.data_offset + static_cast<std::size_t>(j)];
            const double value = part == 0 ? p.real() : part == 1 ? p.imag() : std::abs(p);
            points.emplace_back((w.point_us(j) - origin) * per_us, value);
        }
        return points;
    };
    // The magnitude first and wider, so that a real signal's trace lies on it and both show.
    for (const WindowReport &w : sim.windows) {
        svg.trace(top, window_points(w, unit.per_us, 2), kMagnitudeColour, 2.2);
        svg.trace(top, window_points(w, unit.per_us, 1), kImaginaryColour, 1.2);
        svg.trace(top, window_points(w, unit.per_us, 0), kRealColour, 1.2);
    }
    // With more than 40 windows, each echo top becomes a short red tick at the frame's top edge
    // instead of a dashed line across it.
    const bool many = sim.windows.size() > 40;
    for (const WindowReport &w : sim.windows) {
        if (std::strcmp(w.kind(), "echo") != 0) continue;
        const double x = top.px((w.top_us() - origin) * unit.per_us);
        if (many)
            svg.add("<line x1=\"" + fixed(x) + "\" y1=\"" + fixed(top.top) + "\" x2=\"" + fixed(x) +
                    "\" y2=\"" + fixed(top.top + 8) + "\" stroke=\"" + kEchoColour + "\"/>");
        else
            svg.add("<line x1=\"" + fixed(x) + "\" y1=\"" + fixed(top.top) + "\" x2=\"" + fixed(x) +
                    "\" y2=\"" + fixed(top.top + top.height) + "\" stroke=\"" + kEchoColour +
                    "\" stroke-dasharray=\"4 3\"/>");
    }
    svg.legend(top.left + 200, 64,
               {{kRealColour, "real"},
                {kImaginaryColour, "imaginary"},
                {kMagnitudeColour, "magnitude"},
                {kWindowColour, "acquisition window"},
                {kEchoColour, "echo top"}});
    if (!several) {
        svg.add("</svg>");
        return svg.text();
    }

    // The first window point by point.
    const WindowReport &w = sim.windows.front();
    // The detail plot's y range also starts from 0 and covers the real, imaginary and magnitude
    // values of the first window.
    double lo = 0.0, hi = 0.0;
    for (int part = 0; part < 3; ++part)
        for (const auto &[x, y] : window_points(w, 1.0, part)) {
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    // This plot stays in microseconds, which is why window_points is called with per_us 1.
    const double first_us = w.first_point_us - origin, last_us = first_us + (w.points - 1) * w.dwell_us;
    const auto [wx0, wx1] = padded(first_us, last_us, 0.03);
    const auto [wy0, wy1] = padded(lo, hi, 0.06);
    const Frame left{70, 420, 380, 230, wx0, wx1, wy0, wy1};
    svg.axes(left, "Acquisition window 1", std::string("time ") + origin_name + " (us)",
             "signal (M0 x scans)");
    // Magnitude first and real last, so the real trace lies on top.
    for (const int part : {2, 1, 0}) {
        const Points points = window_points(w, 1.0, part);
        const char *colour = part == 0 ? kRealColour : part == 1 ? kImaginaryColour : kMagnitudeColour;
        svg.trace(left, points, colour, 1.2);
        if (points.size() <= 128)
            for (const auto &[x, y] : points)
                svg.add("<circle cx=\"" + fixed(left.px(x)) + "\" cy=\"" + fixed(left.py(y)) +
                        "\" r=\"2\" fill=\"" + colour + "\"/>");
    }
    if (std::strcmp(w.kind(), "echo") == 0) {
        const double x = left.px(w.top_us() - origin);
        svg.add("<line x1=\"" + fixed(x) + "\" y1=\"" + fixed(left.top) + "\" x2=\"" + fixed(x) + "\" y2=\"" +
                fixed(left.top + left.height) + "\" stroke=\"" + kEchoColour +
                "\" stroke-dasharray=\"4 3\"/>");
        svg.label(x + 4, left.top + left.height - 30, "echo top", "start", 11, " fill=\"#d62728\"");
    }
    // The window's centre, point SI/2, at its signal time.
    const double centre = left.px(w.point_us(w.points / 2) + (w.points % 2) * 0.5 * w.dwell_us - origin);
    svg.add("<line x1=\"" + fixed(centre) + "\" y1=\"" + fixed(left.top + left.height - 10) + "\" x2=\"" +
            fixed(centre) + "\" y2=\"" + fixed(left.top + left.height) +
            "\" stroke=\"#555\" stroke-width=\"2\"/>");
    svg.label(centre, left.top + left.height - 13, "centre (point " + number(0.5 * w.points) + ")", "middle",
              10, " fill=\"#555\"");

    // The echo magnitudes.
    double m_hi = 0.0, e_lo = std::numeric_limits<double>::infinity(), e_hi = -e_lo;
    // m_hi starts at 0 and only grows; the time range runs from the smallest to the largest echo
    // time, in seconds.
    for (const EchoPoint &e : echoes) {
        m_hi = std::max(m_hi, e.magnitude);
        e_lo = std::min(e_lo, e.time_s);
        e_hi = std::max(e_hi, e.time_s);
    }
    const TimeUnit echo_unit = unit_for((e_hi - e_lo) * 1e6);
    // Turns seconds into the chosen unit: for milliseconds 1e6 times 1e-3, that is 1000.
    const double scale = 1e6 * echo_unit.per_us;
    const auto [ex0, ex1] = padded(e_lo * scale, e_hi * scale, 0.03);
    // The magnitude axis starts at 0 and reaches 6% above the largest magnitude, or 1 when none is
    // positive.
    const Frame right{540, 420, 390, 230, ex0, ex1, 0.0, m_hi > 0 ? m_hi * 1.06 : 1.0};
    svg.axes(right, "Echo magnitudes", std::string("echo time ") + origin_name + " (" + echo_unit.name + ")",
             "magnitude (M0 x scans)");
    Points magnitudes;
    for (const EchoPoint &e : echoes) magnitudes.emplace_back(e.time_s * scale, e.magnitude);
    // The echo magnitudes are joined by a thin grey line, with red dots added only for at most 400
    // echoes.
    svg.trace(right, magnitudes, "#999", 1.0);
    if (magnitudes.size() <= 400)
        for (const auto &[x, y] : magnitudes)
            svg.add("<circle cx=\"" + fixed(right.px(x)) + "\" cy=\"" + fixed(right.py(y)) +
                    "\" r=\"2.2\" fill=\"" + kEchoColour + "\"/>");
    svg.add("</svg>");
    return svg.text();
}

}  // namespace seqsim
