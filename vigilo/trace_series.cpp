// One trace of the monitor's chart.
#include "vigilo/trace_series.h"

#include <QLineSeries>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace vigilo {

TraceSeries::TraceSeries(const QString &name, const QColor &colour)
    : name_(name), colour_(colour), series_(new QLineSeries)
{
    series_->setName(name);
    QPen pen(colour);
    pen.setWidth(1);
    series_->setPen(pen);
}

// Show binary-searches the points by x, so points must be appended in nondecreasing x.
void TraceSeries::Append(double xMinutes, double y)
{
    points_.emplace_back(xMinutes, y);
    changed_ = true;
}

void TraceSeries::DeleteFirst()
{
    if (!points_.empty()) points_.pop_front();
    changed_ = true;
}

void TraceSeries::Clear()
{
    points_.clear();
    changed_ = true;
}

void TraceSeries::Show(double xMinMinutes, double xMaxMinutes, int columns)
{
    // A trace with no new points, the same window and the same width keeps its series as it is.
    if (!changed_ && shownMin_ == xMinMinutes && shownMax_ == xMaxMinutes && shownColumns_ == columns) return;
    changed_ = false;
    shownMin_ = xMinMinutes;
    shownMax_ = xMaxMinutes;
    shownColumns_ = columns;

    const auto byTime = [](const QPointF &p, double x) { return p.x() < x; };
    auto first = std::lower_bound(points_.begin(), points_.end(), xMinMinutes, byTime);
    auto last = std::lower_bound(first, points_.end(), xMaxMinutes, byTime);
    // One point beyond each end is kept so the line reaches the plot's edges: points at 1, 2, 3
    // with a window of 1.5 to 2.5 give all three.
    if (first != points_.begin()) --first;
    if (last != points_.end()) ++last;

    const auto count = std::distance(first, last);
    // Up to four points a column are drawn as they are, and so is every point when there are no
    // columns or the window is empty.
    if (columns < 1 || count <= 4 * static_cast<std::ptrdiff_t>(columns) || xMaxMinutes <= xMinMinutes) {
        series_->replace(QList<QPointF>(first, last));
        return;
    }

    QList<QPointF> shown;
    shown.reserve(4 * columns + 8);
    // A window of 0 to 5 minutes over 500 columns gives 0.01 minutes a column, so a point at 1.234
    // falls in column 123.
    const double columnWidth = (xMaxMinutes - xMinMinutes) / columns;
    const auto columnOf = [&](const QPointF &p) {
        return static_cast<long>(std::floor((p.x() - xMinMinutes) / columnWidth));
    };
    auto begin = first;
    while (begin != last) {
        const long column = columnOf(*begin);
        auto end = begin, low = begin, high = begin;
        for (; end != last && columnOf(*end) == column; ++end) {
            if (end->y() < low->y()) low = end;
            if (end->y() > high->y()) high = end;
        }
        // First, lowest, highest and last of the column, in time order, each once.
        std::array<std::deque<QPointF>::const_iterator, 4> picks = {begin, low, high, std::prev(end)};
        // Sorting deque iterators orders them by position, which is time order, and puts equal
        // picks side by side for the check below.
        std::sort(picks.begin(), picks.end());
        for (size_t i = 0; i < picks.size(); ++i)
            if (i == 0 || picks[i] != picks[i - 1]) shown.append(*picks[i]);
        begin = end;
    }
    series_->replace(shown);
}

}  // namespace vigilo
