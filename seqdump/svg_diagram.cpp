/* Drawing one scan of a compiled program as an SVG timing diagram. */
#include "seqdump/svg_diagram.h"

#include "format_text.h"
#include "report/xml_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace seqdump {

using namespace binfile;

namespace {

// The plot area runs from kLeft to kWidth - kRight, which is 120 to 1180 units, and each break
// takes kBreakWidth of it.
constexpr double kWidth = 1200;
constexpr double kLeft = 120;  // room for the track names
constexpr double kRight = 20;
constexpr double kBreakWidth = 36;
constexpr double kTop = 56;

struct Track {
    // One band of the diagram. The bands stack downward from kTop in kTracks order, each taking
    // its height.
    const char *name;
    const char *colour;
    double height;
};

constexpr Track kTracks[] = {
    {"RF", "#c62828", 64},         {"TX enable", "#ef9a9a", 28},  {"receiver", "#1565c0", 48},
    {"gradient X", "#2e7d32", 64}, {"gradient Y", "#6a1b9a", 64}, {"gradient Z", "#795548", 64},
};
// These indexes must follow the order of kTracks and of the ids in track_id. kTrackCount, 6, sizes
// top_.
enum { kRf, kTx, kRx, kGx, kGy, kGz, kTrackCount };

std::string time_text(double us)
{
    // The unit is picked by magnitude: 2500000 us gives "2.5 s", 25000 us gives "25 ms", and 9999
    // us stays "9999 us". %.6g keeps six significant digits.
    const double magnitude = std::fabs(us);
    if (magnitude >= 1e6) return format_text("%.6g s", us / 1e6);
    if (magnitude >= 1e4) return format_text("%.6g ms", us / 1e3);
    return format_text("%.6g us", us);
}

// A piece of the time axis: linear, or a break that stands for a long idle stretch.
struct Piece {
    // Times are ticks and positions are diagram units. build stores pieces in time order, each
    // starting in time and in x where the previous one ended.
    int64_t t0, t1;
    double x0, x1;
    bool is_break;
};

class TimeAxis {
public:
    // clock_ is set before build runs because build's break threshold uses it. It is ticks per
    // microsecond, as the us * clock conversions elsewhere show.
    explicit TimeAxis(const ProgramDump &dump) : clock_(dump.scan.clock) { build(dump); }

    double x(int64_t t) const
    {
        // The first piece whose end lies after t holds t, since pieces are half-open [t0, t1). A
        // time at or past the last end maps to the right edge. In a linear piece with t0 100, t1
        // 300, x0 200 and x1 240, t 200 gives 220.
        auto it = std::upper_bound(pieces_.begin(), pieces_.end(), t,
                                   [](int64_t v, const Piece &p) { return v < p.t1; });
        if (it == pieces_.end()) return kWidth - kRight;
        if (it->is_break || it->t1 == it->t0)
            return t <= it->t0 ? it->x0 : (t >= it->t1 ? it->x1 : (it->x0 + it->x1) / 2);
        return it->x0 +
               (it->x1 - it->x0) * static_cast<double>(t - it->t0) / static_cast<double>(it->t1 - it->t0);
    }
    const std::vector<Piece> &pieces() const { return pieces_; }

private:
    // Whether any gradient output is nonzero during [t0, t1); calls come in time order, so each
    // axis keeps a cursor into its trace.
    bool gradient_on(const ScanTimeline &scan, int64_t t0, int64_t t1)
    {
        // Each cursor moves to the last trace point at or before t0, which is the value still held
        // at t0, and then every point before t1 is checked. With points at 0 (0), 500 (3) and 900
        // (0), the stretch [600, 800) stops at 500 and is on. Cursors never move back.
        bool on = false;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const auto &trace = scan.gradient_trace[axis];
            std::size_t &i = cursor_[axis];
            while (i + 1 < trace.size() && trace[i + 1].ticks <= t0) ++i;
            for (std::size_t k = i; k < trace.size() && trace[k].ticks < t1; ++k)
                on = on || trace[k].value != 0;
        }
        return on;
    }

    void build(const ProgramDump &dump)
    {
        const ScanTimeline &scan = dump.scan;
        // Each executed event becomes a piece; an idle event has no line on and no gradient held.
        // Pulses and enable leads get a least width, so that short ones stay visible next to
        // long acquisitions; everything else is to scale.
        struct Span {
            // least_px is 6 for an RF gate and 3 for a transmitter enable alone, and 0 otherwise,
            // in which case the width is purely to scale.
            int64_t t0, t1;
            bool idle;
            double least_px;
        };
        std::vector<Span> spans;
        // active sums the ticks of steps that are not idle and sets the break threshold.
        int64_t active = 0;
        for (const RunStep &step : scan.steps) {
            const ControlLines &l = dump.table.events[step.event].lines;
            const int64_t t1 = step.start_ticks + step.ticks;
            const bool idle = !l.rf_gates && !l.tx_enables && !l.receiver && !l.gradient_playback &&
                              !l.shape_playback && !gradient_on(scan, step.start_ticks, t1);
            if (!idle) active += step.ticks;
            spans.push_back({step.start_ticks, t1, idle, l.rf_gates ? 6.0 : l.tx_enables ? 3.0 : 0.0});
        }
        // Idle stretches longer than this become breaks; with nothing active, nothing is broken.
        const auto threshold =
            static_cast<int64_t>(std::max(0.15 * static_cast<double>(active), 20.0 * clock_));
        std::vector<Span> merged;
        for (const Span &s : spans) {
            // Neighbouring idle spans join, so a long quiet stretch made of many short events can
            // still pass the threshold as a single break. Spans that are not idle never join.
            if (!merged.empty() && s.idle && merged.back().idle)
                merged.back().t1 = s.t1;
            else
                merged.push_back(s);
        }
        std::vector<bool> broken;
        int breaks = 0;
        for (const Span &s : merged) {
            // Threshold example: 100000 active ticks at clock 100 give max(15000, 2000) = 15000
            // ticks, so an idle span of 20000 ticks becomes a break.
            broken.push_back(active > 0 && s.idle && s.t1 - s.t0 > threshold);
            breaks += broken.back() ? 1 : 0;
        }
        // Units left for the pieces drawn to scale: with two breaks, 1200 - 120 - 20 - 72 = 988.
        const double span = kWidth - kLeft - kRight - breaks * kBreakWidth;
        // The total only grows with per_tick, since each term is a maximum with a fixed floor; the
        // bisection below relies on this.
        const auto width_at = [&](double per_tick) {
            double total = 0;
            for (std::size_t i = 0; i < merged.size(); ++i) {
                if (!broken[i])
                    total += std::max(per_tick * static_cast<double>(merged[i].t1 - merged[i].t0),
                                      merged[i].least_px);
            }
            return total;
        };
        // The scale at which the pieces fill the width: the total width grows with the scale.
        double low = 0, high = 1;
        while (width_at(high) < span && high < 1e12) high *= 2;
        // high has doubled until the width reaches span, or up to the 1e12 cap. Sixty halvings
        // then leave low as the largest tried scale whose total stays under span, and that is the
        // scale used for layout.
        for (int i = 0; i < 60; ++i) {
            const double scale = (low + high) / 2;
            (width_at(scale) < span ? low : high) = scale;
        }
        // Pieces are laid left to right from kLeft with no gaps, which is what x() and the ruler's
        // stretch search assume.
        double x = kLeft;
        for (std::size_t i = 0; i < merged.size(); ++i) {
            const Span &s = merged[i];
            const double width =
                broken[i] ? kBreakWidth : std::max(low * static_cast<double>(s.t1 - s.t0), s.least_px);
            pieces_.push_back({s.t0, s.t1, x, x + width, broken[i]});
            x += width;
        }
    }

    int clock_;
    std::vector<Piece> pieces_;
    // One position per gradient axis into scan.gradient_trace. The positions persist across
    // gradient_on calls during build.
    std::size_t cursor_[3] = {0, 0, 0};
};

class Diagram {
public:
    Diagram(std::ostream &out, const ProgramDump &dump) : out_(out), dump_(dump), axis_(dump)
    {
        // Track tops with the kTracks heights: RF 56, TX enable 120, receiver 148, gradient X 196,
        // Y 260, Z 324, and bottom_ 388.
        double y = kTop;
        for (int i = 0; i < kTrackCount; ++i) {
            top_[i] = y;
            y += kTracks[i].height;
        }
        bottom_ = y;
    }

    void draw()
    {
        const ScanTimeline &scan = dump_.scan;
        // The extra 56 units below bottom_ hold the ruler at bottom_ + 4, the break lengths at +30
        // and the end label at +48.
        const double height = bottom_ + 56;
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out_ << format_text(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "viewBox=\"0 0 %.0f %.0f\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"11\">\n",
            kWidth, height, kWidth, height);
        out_ << format_text("<rect width=\"%.0f\" height=\"%.0f\" fill=\"white\"/>\n", kWidth, height);
        out_ << format_text("<text x=\"10\" y=\"20\" font-size=\"14\" font-weight=\"bold\">%s</text>\n",
                            report::xml_escaped(dump_.name).c_str());
        out_ << format_text(
            "<text x=\"10\" y=\"38\">scan pass %d, cells %d to %d, %s; t = 0 at the trigger point</text>\n",
            scan.pass, scan.start_cell, scan.end_cell, time_text(scan.total_us).c_str());
        // Later elements paint over earlier ones, so the grey break bands lie under the pulses and
        // traces.
        draw_tracks();
        draw_breaks();
        draw_rf();
        draw_tx_enable();
        draw_receiver();
        for (int axis = 0; axis < 3; ++axis) draw_gradient(axis);
        draw_ruler();
        out_ << "</svg>\n";
    }

private:
    double mid(int track) const { return top_[track] + kTracks[track].height / 2; }
    // Boxes stand on this baseline, 8 units above the track's lower edge, rising by their height.
    double base(int track) const { return top_[track] + kTracks[track].height - 8; }

    void draw_tracks()
    {
        for (int i = 0; i < kTrackCount; ++i) {
            // Gradient values can be negative, so their guide line runs through the middle of the
            // track. The other tracks draw it at the baseline.
            const double y = i >= kGx ? mid(i) : base(i);
            out_ << format_text("<g id=\"track-%s\">", track_id(i).c_str());
            out_ << format_text("<text x=\"10\" y=\"%.1f\" fill=\"%s\" font-weight=\"bold\">%s</text>",
                                mid(i) + 4, kTracks[i].colour, kTracks[i].name);
            out_ << format_text("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#bdbdbd\"/>",
                                kLeft, y, kWidth - kRight, y);
            out_ << "</g>\n";
        }
    }

    static std::string track_id(int i)
    {
        static const char *const ids[] = {"rf",         "tx-enable",  "receiver",
                                          "gradient-x", "gradient-y", "gradient-z"};
        return ids[i];
    }

    void draw_breaks()
    {
        // Each break gets a grey band inset 4 units on each side across all tracks, two slanted
        // strokes, and the length of the skipped stretch below the axis.
        for (const Piece &p : axis_.pieces()) {
            if (!p.is_break) continue;
            const double xm = (p.x0 + p.x1) / 2;
            out_ << format_text("<g class=\"break\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                                "height=\"%.1f\" fill=\"#f5f5f5\"/>",
                                p.x0 + 4, kTop, p.x1 - p.x0 - 8, bottom_ - kTop);
            out_ << format_text(
                "<path d=\"M%.1f %.1f L%.1f %.1f M%.1f %.1f L%.1f %.1f\" stroke=\"#757575\"/>", xm - 7,
                bottom_ - 4, xm - 1, kTop + 4, xm + 1, bottom_ - 4, xm + 7, kTop + 4);
            out_ << format_text("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"9\" "
                                "fill=\"#424242\">%s</text></g>\n",
                                xm, bottom_ + 30,
                                report::xml_escaped(time_text(dump_.scan.us(p.t1 - p.t0))).c_str());
        }
    }

    // A box from t0 to t1 on a track, at least 2 pixels wide.
    void box(int track, int64_t t0, int64_t t1, double rise, const char *fill, const std::string &title)
    {
        // A box narrower than 2 units is widened about its middle: 500.3 to 500.9 becomes 499.6 to
        // 501.6.
        double x0 = axis_.x(t0), x1 = axis_.x(t1);
        if (x1 - x0 < 2) {
            const double xm = (x0 + x1) / 2;
            x0 = xm - 1;
            x1 = xm + 1;
        }
        out_ << format_text("<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" "
                            "fill=\"%s\"><title>%s</title></rect>\n",
                            x0, base(track) - rise, x1 - x0, rise, fill, report::xml_escaped(title).c_str());
    }

    void draw_rf()
    {
        const ScanTimeline &scan = dump_.scan;
        out_ << "<g id=\"rf-pulses\">\n";
        double last_label = -1e9;
        for (const RfPulse &p : scan.rf_pulses) {
            std::string title =
                format_text("RF line %d, %.3f us, centre %.3f us", p.line, p.duration_us, p.centre_us);
            if (p.phase >= 0) title += format_text(", phase %d", p.phase);
            box(kRf, p.start_ticks, p.end_ticks, 40, kTracks[kRf].colour, title);
            const double xm = axis_.x((p.start_ticks + p.end_ticks) / 2);
            // A label closer than 22 units to the last label drawn is skipped so texts do not
            // overlap, but every box is still drawn. &#966; is the phi character reference; a
            // pulse without a phase (-1) shows "φ-", and the line number is added only for lines
            // other than 1.
            if (xm - last_label >= 22) {
                std::string label = p.phase >= 0 ? format_text("&#966;%d", p.phase) : std::string("&#966;-");
                if (p.line != 1) label += format_text(" L%d", p.line);
                out_ << format_text(
                    "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"10\">%s</text>\n", xm,
                    base(kRf) - 44, label.c_str());
                last_label = xm;
            }
        }
        out_ << "</g>\n";
    }

    void draw_tx_enable()
    {
        const ScanTimeline &scan = dump_.scan;
        out_ << "<g id=\"tx-enable\">\n";
        // since is -1 while the enable is off. A run of steps with any enable becomes one box from
        // its first step to the start of the first step without one. A run still on at the end
        // closes at total_ticks.
        int64_t since = -1;
        for (const RunStep &step : scan.steps) {
            const bool on = dump_.table.events[step.event].lines.tx_enables != 0;
            if (on && since < 0) since = step.start_ticks;
            if (!on && since >= 0) {
                box(kTx, since, step.start_ticks, 12, kTracks[kTx].colour, "transmitter enable");
                since = -1;
            }
        }
        if (since >= 0) box(kTx, since, scan.total_ticks, 12, kTracks[kTx].colour, "transmitter enable");
        out_ << "</g>\n";
    }

    void draw_receiver()
    {
        const ScanTimeline &scan = dump_.scan;
        out_ << "<g id=\"acquisitions\">\n";
        for (const Acquisition &a : scan.acquisitions) {
            // Converts microseconds back to ticks by rounding: 12.34 us at 100 ticks per us gives
            // 1234.
            const auto ticks = [&](double us) { return static_cast<int64_t>(std::llround(us * scan.clock)); };
            // Two boxes per acquisition: the whole event low and pale, then the data part from
            // data_start_us to the end, taller and darker. The lead before the data shows only in
            // the pale box.
            box(kRx, a.start_ticks, a.end_ticks, 22, "#bbdefb",
                format_text("acquisition event %.3f us", a.duration_us));
            std::string title =
                format_text("data %.3f to %.3f us, centre %.3f us", a.data_start_us, a.end_us, a.centre_us);
            if (a.receiver_phase >= 0) title += format_text(", receiver phase %d", a.receiver_phase);
            box(kRx, ticks(a.data_start_us), a.end_ticks, 32, kTracks[kRx].colour, title);
            const double xc = axis_.x(ticks(a.centre_us));
            out_ << format_text("<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#ff6f00\" "
                                "stroke-dasharray=\"4 3\"><title>acquisition centre %.3f us</title></line>\n",
                                xc, kTop, xc, bottom_, a.centre_us);
            if (a.receiver_phase >= 0) {
                out_ << format_text(
                    "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"10\" fill=\"white\">"
                    "&#966;%d</text>\n",
                    (axis_.x(ticks(a.data_start_us)) + axis_.x(a.end_ticks)) / 2, base(kRx) - 10,
                    a.receiver_phase);
            }
        }
        out_ << "</g>\n";
    }

    void draw_gradient(int axis)
    {
        const ScanTimeline &scan = dump_.scan;
        // The peak is taken over all three axes, so the axes share one scale and can be compared.
        // With peak 10 and half 24, a value of 5 sits 12 units above the middle.
        double peak = 0;
        for (const auto &trace : scan.gradient_trace) {
            for (const TracePoint &p : trace) peak = std::max(peak, std::fabs(p.value));
        }
        const int track = kGx + axis;
        const auto &trace = scan.gradient_trace[static_cast<std::size_t>(axis)];
        const double half = kTracks[track].height / 2 - 8;
        const auto y = [&](double v) { return mid(track) - (peak > 0 ? v / peak * half : 0.0); };
        bool used = false;
        // An axis whose trace is empty or all zero is labelled "not used" instead of drawn.
        for (const TracePoint &p : trace) used = used || p.value != 0;
        out_ << format_text("<g id=\"gradient-%c\">", "xyz"[axis]);
        if (!used) {
            out_ << format_text(
                "<text x=\"10\" y=\"%.1f\" fill=\"#9e9e9e\" font-size=\"9\">not used</text></g>\n",
                mid(track) + 17);
            return;
        }
        std::string path;
        for (std::size_t i = 0; i < trace.size(); ++i) {
            const double x = axis_.x(trace[i].ticks);
            if (i == 0)
                path += format_text("M%.2f %.2f", x, y(trace[i].value));
            else
                path += format_text(" L%.2f %.2f L%.2f %.2f", x, y(trace[i - 1].value), x, y(trace[i].value));
        }
        out_ << "<path d=\"" << path << "\" fill=\"none\" stroke=\"" << kTracks[track].colour
             << "\" stroke-width=\"1.5\"/>";
        out_ << format_text(
            "<text x=\"10\" y=\"%.1f\" fill=\"#616161\" font-size=\"9\">full scale %.6g</text></g>\n",
            mid(track) + 17, peak);
    }

    void draw_ruler()
    {
        const ScanTimeline &scan = dump_.scan;
        const double y = bottom_ + 4;
        out_ << format_text(
            "<g id=\"time-axis\"><line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n",
            kLeft, y, kWidth - kRight, y);
        // Ticks at round times inside each linear stretch between breaks.
        std::size_t i = 0;
        const auto &pieces = axis_.pieces();
        // Runs of neighbouring pieces that are not breaks form one linear stretch and are ticked
        // together; breaks get no ticks.
        while (i < pieces.size()) {
            if (pieces[i].is_break) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < pieces.size() && !pieces[j + 1].is_break) ++j;
            ruler_stretch(pieces[i].t0, pieces[j].t1, pieces[i].x0, pieces[j].x1, y);
            i = j + 1;
        }
        out_ << format_text(
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" font-size=\"10\">end %s</text>\n",
            kWidth - kRight, y + 44, time_text(scan.total_us).c_str());
        out_ << "</g>\n";
    }

    void ruler_stretch(int64_t t0, int64_t t1, double x0, double x1, double y)
    {
        const ScanTimeline &scan = dump_.scan;
        // Stretches narrower than 40 units, or with no time span, get no ticks.
        if (x1 - x0 < 40 || t1 <= t0) return;
        const double us0 = scan.us(t0), us1 = scan.us(t1);
        const double wanted = (us1 - us0) * 90 / (x1 - x0);  // about one label per 90 pixels
        // The step is 1, 2, 5 or 10 times the power of ten below wanted. For 5000 us over 900
        // units, wanted is 500, so step = 100 x 5 = 500 and ticks fall at multiples of 500 us.
        double step = std::pow(10.0, std::floor(std::log10(wanted)));
        for (const double f : {1.0, 2.0, 5.0, 10.0}) {
            if (step * f >= wanted) {
                step *= f;
                break;
            }
        }
        for (double us = std::ceil(us0 / step) * step; us <= us1; us += step) {
            // Positions come from axis_.x rather than a straight line, because the minimum widths
            // make a stretch only roughly linear.
            const double x = axis_.x(static_cast<int64_t>(std::llround(us * scan.clock)));
            out_ << format_text(
                "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>"
                "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"9\">%s</text>\n",
                x, y, x, y + 5, x, y + 16, report::xml_escaped(time_text(us)).c_str());
        }
    }

    std::ostream &out_;
    const ProgramDump &dump_;
    TimeAxis axis_;
    double top_[kTrackCount] = {};
    double bottom_ = 0;
};

}  // namespace

void write_svg(std::ostream &out, const ProgramDump &dump)
{
    // The TimeAxis is laid out inside Diagram's constructor, before anything is written.
    Diagram(out, dump).draw();
}

}  // namespace seqdump
