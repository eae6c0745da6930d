// One trace of the monitor's chart: the logged points (time in minutes, value), oldest first,
// and the chart line that shows the part of them inside the chart's time window.
#ifndef VIGILO_TRACE_SERIES_H
#define VIGILO_TRACE_SERIES_H

#include <QColor>
#include <QPointF>
#include <QString>

#include <deque>

class QLineSeries;

namespace vigilo {

class TraceSeries {
public:
    TraceSeries(const QString &name, const QColor &colour);

    // The chart line; the chart owns it once it is added.
    QLineSeries *Series() const { return series_; }
    QString Name() const { return name_; }
    QColor Colour() const { return colour_; }

    void Append(double xMinutes, double y);
    void DeleteFirst();
    void Clear();
    int Count() const { return static_cast<int>(points_.size()); }
    const QPointF &Point(int index) const { return points_[static_cast<size_t>(index)]; }

    // Gives the chart line the points from xMinMinutes to xMaxMinutes, with the neighbour on
    // each side so the line runs to the chart's edges; does nothing when nothing changed.
    // Where there are many more points than the chart has pixel columns, each column gets only
    // its first, lowest, highest and last point, which draws the same line at that width.
    void Show(double xMinMinutes, double xMaxMinutes, int columns);

private:
    QString name_;
    QColor colour_;
    std::deque<QPointF> points_;
    QLineSeries *series_;
    bool changed_ = true;
    double shownMin_ = 0, shownMax_ = 0;
    int shownColumns_ = 0;
};

}  // namespace vigilo

#endif
