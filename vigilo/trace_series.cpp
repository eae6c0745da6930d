// One trace of the monitor's chart.
#include "trace_series.h"

#include <QLineSeries>
#include <QPen>

#include <algorithm>

namespace vigilo {

TraceSeries::TraceSeries(const QString &name, const QColor &colour)
    : name_(name), colour_(colour), series_(new QLineSeries)
{
    series_->setName(name);
    QPen pen(colour);
    pen.setWidth(1);
    series_->setPen(pen);
}

void TraceSeries::Append(double xMinutes, double y)
{
    points_.emplace_back(xMinutes, y);
    changed_ = true;
}

void TraceSeries::DeleteFirst()
{
    if (!points_.empty())
        points_.pop_front();
    changed_ = true;
}

void TraceSeries::Clear()
{
    points_.clear();
    changed_ = true;
}

void TraceSeries::Show(double xMinMinutes, double xMaxMinutes)
{
    if (!changed_ && shownMin_ == xMinMinutes && shownMax_ == xMaxMinutes)
        return;
    changed_ = false;
    shownMin_ = xMinMinutes;
    shownMax_ = xMaxMinutes;

    const auto byTime = [](const QPointF &p, double x) { return p.x() < x; };
    auto first = std::lower_bound(points_.begin(), points_.end(), xMinMinutes, byTime);
    auto last = std::lower_bound(first, points_.end(), xMaxMinutes, byTime);
    if (first != points_.begin())
        --first;
    if (last != points_.end())
        ++last;
    QList<QPointF> shown(first, last);
    series_->replace(shown);
}

} // namespace vigilo
