// The text and JSON reports and the distribution file.
#include "report.h"

#include <cstdio>

namespace relaxdist {
namespace {

// Numbers get six significant digits, in exponent form only for very small or large values. For
// example, 0.000123456789 gives "0.000123457", and 1e-12 gives "1e-12".
std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string interval_text(const std::optional<NumberIntervals> &iv, const Interval *i)
{
    // The result is empty without realisations. Callers pass nullptr whenever iv is empty, so the
    // optional is never dereferenced empty.
    if (!iv || i == nullptr) return "";
    return "  (95 %: " + number(i->low) + " to " + number(i->high) + ")";
}

// Elements are joined with the separator. A map's peak position has two values, shown as, for
// example, "0.01, 0.05".
std::string values(const std::vector<double> &v, const std::string &unit_join = ", ")
{
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? unit_join : "") + number(v[i]);
    return out;
}

void json_interval(report::JsonWriter &json, const Interval &i)
{
    json.begin_object().key("low").value(i.low).key("high").value(i.high).end_object();
}

// A single value is written as a bare number and anything else as an array. So a distribution's
// log_mean is a number and a map's is an array, and an empty vector gives an empty array.
void json_number(report::JsonWriter &json, const std::vector<double> &v)
{
    if (v.size() == 1) {
        json.value(v[0]);
        return;
    }
    json.begin_array();
    for (double x : v) json.value(x);
    json.end_array();
}

}  // namespace

std::string report_text(const std::string &file, const Inversion &inv)
{
    const Settings &s = inv.settings;
    // An empty grid2 marks a one-dimensional distribution. A map is named with "-T2" added, for
    // example "T1-T2".
    const std::string q = inv.grid2.empty() ? quantity_name(s.kernel.first) : quantity_name(s.kernel.first) + "-T2";
    const auto &iv = inv.intervals;
    std::string out;
    // Sample header: "a.txt: T2 distribution (kernel t2, 100 bins, compressed rank 12)". A map
    // shows "64 x 64 bins".
    out += file + ": " + q + (inv.grid2.empty() ? " distribution" : " map") + " (kernel " + kernel_name(s.kernel) + ", " +
           std::to_string(inv.grid1.size()) + (inv.grid2.empty() ? "" : " x " + std::to_string(inv.grid2.size())) +
           " bins, compressed rank " + std::to_string(inv.rank) + ")\n";
    out += "  alpha         " + number(inv.alpha) + " (" + weight_rule_name(s.rule) + ")\n";
    if (!inv.note.empty()) out += "  note          " + inv.note + "\n";
    out += "  sigma         " + number(inv.sigma) + (inv.sigma_estimated ? " (estimated)" : " (given)") + "\n";
    out += "  residual_rms  " + number(inv.residual_rms) + "\n";
    if (s.offset) out += "  offset        " + number(inv.offset) + "\n";
    // Only the t1ir fit has a beta to report.
    if (s.kernel.first == Kernel::T1InversionRecovery) out += "  inversion     " + number(inv.inversion_factor) + " (2 for a perfect inversion)\n";
    out += "  total         " + number(inv.numbers.total) + interval_text(iv, iv ? &iv->total : nullptr) + "\n";
    for (std::size_t d = 0; d < inv.numbers.log_mean.size(); ++d)
        out += "  log_mean      " + number(inv.numbers.log_mean[d]) + interval_text(iv, iv ? &iv->log_mean[d] : nullptr) + "\n";
    for (std::size_t p = 0; p < inv.numbers.peaks.size(); ++p) {
        const Peak &peak = inv.numbers.peaks[p];
        // The text shows the interval of the first coordinate of a peak's position only. The JSON
        // report lists one interval per coordinate.
        out += "  peak " + std::to_string(p + 1) + "        position " + values(peak.position) +
               interval_text(iv, iv ? &iv->peak_position[p][0] : nullptr) + ", fraction " + number(peak.fraction) +
               interval_text(iv, iv ? &iv->peak_fraction[p] : nullptr) + ", width " + values(peak.width) + " decades\n";
    }
    for (std::size_t c = 0; c < inv.numbers.cutoffs.size(); ++c) {
        const Cutoff &cut = inv.numbers.cutoffs[c];
        out += "  cutoff " + number(cut.at) + "    below " + number(cut.below) + interval_text(iv, iv ? &iv->cutoff_below[c] : nullptr) +
               ", above " + number(cut.above) + interval_text(iv, iv ? &iv->cutoff_above[c] : nullptr) + "\n";
    }
    return out;
}

void report_json(report::JsonWriter &json, const std::string &file, const Inversion &inv)
{
    const Settings &s = inv.settings;
    const auto &iv = inv.intervals;
    json.begin_object();
    json.key("file").value(file);
    json.key("kernel").value(kernel_name(s.kernel));
    // The array holds one bin count for a distribution and two for a map.
    json.key("bins").begin_array().value(static_cast<int>(inv.grid1.size()));
    if (!inv.grid2.empty()) json.value(static_cast<int>(inv.grid2.size()));
    json.end_array();
    json.key("rank").value(static_cast<int>(inv.rank));
    json.key("alpha").value(inv.alpha);
    json.key("alpha_rule").value(weight_rule_name(s.rule));
    if (!inv.note.empty()) json.key("note").value(inv.note);
    json.key("sigma").value(inv.sigma);
    json.key("sigma_estimated").value(inv.sigma_estimated);
    json.key("residual_rms").value(inv.residual_rms);
    if (s.offset) json.key("offset").value(inv.offset);
    if (s.kernel.first == Kernel::T1InversionRecovery) json.key("inversion_factor").value(inv.inversion_factor);
    json.key("total").value(inv.numbers.total);
    if (iv) {
        json.key("total_interval");
        json_interval(json, iv->total);
    }
    json.key("log_mean");
    json_number(json, inv.numbers.log_mean);
    if (iv) {
        json.key("log_mean_interval");
        // This mirrors json_number: a lone object for one dimension, and an array of objects
        // otherwise.
        if (iv->log_mean.size() == 1) {
            json_interval(json, iv->log_mean[0]);
        } else {
            json.begin_array();
            for (const Interval &i : iv->log_mean) json_interval(json, i);
            json.end_array();
        }
    }
    // The weights tried, for a GCV or L-curve plot of one's own.
    json.key("weights").begin_object();
    // The pointer-to-member table writes four parallel arrays in the order of inv.tried. Index k
    // in each array belongs to the same tried weight.
    const std::pair<const char *, double WeightPoint::*> columns[] = {
        {"alpha", &WeightPoint::alpha}, {"residual_ss", &WeightPoint::residual_ss},
        {"solution_ss", &WeightPoint::solution_ss}, {"gcv", &WeightPoint::gcv}};
    for (const auto &[name, member] : columns) {
        json.key(name).begin_array();
        for (const WeightPoint &w : inv.tried) json.value(w.*member);
        json.end_array();
    }
    json.end_object();
    json.key("peaks").begin_array();
    for (std::size_t p = 0; p < inv.numbers.peaks.size(); ++p) {
        const Peak &peak = inv.numbers.peaks[p];
        json.begin_object();
        json.key("position");
        json_number(json, peak.position);
        json.key("fraction").value(peak.fraction);
        json.key("width");
        json_number(json, peak.width);
        // The interval keys appear only with realisations. The interval vectors are indexed by the
        // same p as the peaks.
        if (iv) {
            json.key("position_interval").begin_array();
            for (const Interval &i : iv->peak_position[p]) json_interval(json, i);
            json.end_array();
            json.key("fraction_interval");
            json_interval(json, iv->peak_fraction[p]);
            json.key("width_interval").begin_array();
            for (const Interval &i : iv->peak_width[p]) json_interval(json, i);
            json.end_array();
        }
        json.end_object();
    }
    json.end_array();
    json.key("cutoffs").begin_array();
    for (std::size_t c = 0; c < inv.numbers.cutoffs.size(); ++c) {
        const Cutoff &cut = inv.numbers.cutoffs[c];
        json.begin_object().key("at").value(cut.at).key("below").value(cut.below).key("above").value(cut.above);
        if (iv) {
            json.key("below_interval");
            json_interval(json, iv->cutoff_below[c]);
            json.key("above_interval");
            json_interval(json, iv->cutoff_above[c]);
        }
        json.end_object();
    }
    json.end_array();
    json.end_object();
}

// The file uses nine significant digits, more than the reports. A distribution line has two
// columns, or four when intervals exist.
std::string distribution_text(const Inversion &inv)
{
    std::string out;
    char line[128];
    if (inv.grid2.empty()) {
        for (std::size_t i = 0; i < inv.grid1.size(); ++i) {
            const auto at = static_cast<Eigen::Index>(i);
            std::snprintf(line, sizeof line, "%.9g %.9g", inv.grid1[i], inv.distribution(at, 0));
            out += line;
            if (inv.intervals) {
                std::snprintf(line, sizeof line, " %.9g %.9g", inv.intervals->band_low(at, 0), inv.intervals->band_high(at, 0));
                out += line;
            }
            out += '\n';
        }
        return out;
    }
    for (std::size_t j = 0; j < inv.grid2.size(); ++j) {
        // The first value is written without a leading space, so no line starts with a blank.
        std::snprintf(line, sizeof line, j ? " %.9g" : "%.9g", inv.grid2[j]);
        out += line;
    }
    out += '\n';
    // Each row holds its grid1 value and then one amplitude per grid2 value. Maps carry no band
    // columns, even with intervals.
    for (std::size_t i = 0; i < inv.grid1.size(); ++i) {
        std::snprintf(line, sizeof line, "%.9g", inv.grid1[i]);
        out += line;
        for (std::size_t j = 0; j < inv.grid2.size(); ++j) {
            std::snprintf(line, sizeof line, " %.9g", inv.distribution(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)));
            out += line;
        }
        out += '\n';
    }
    return out;
}

}  // namespace relaxdist
