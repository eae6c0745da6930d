// The monitor's chart: its axes, and how the traces and the axis settings reach the screen.
//
// The window's state (time window, vertical range, magnet transform, traces) changes during a
// tick; the chart is brought up to date from the event loop afterwards, once per burst of changes.
// The magnet trace is drawn against the right-hand axis, whose range is the left axis's range
// seen through the linear transform, so that a temperature T lands where T * Scale + Offset lies
// on the left axis and the right axis labels its marks in degrees.
#include "vigilo/tform1.h"

#include "axis_ticks.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>

namespace vigilo {

namespace {

const QColor clGray(128, 128, 128), clOlive(128, 128, 0), kGridColour(96, 96, 96);

QValueAxis *NewAxis(const QColor &colour, Qt::PenStyle gridStyle)
{
    auto *axis = new QValueAxis;
    UseRoundTicks(axis);
    // Six significant digits, the way "%g" writes them; the chart writes them in its locale.
    axis->setLabelFormat("%.6g");
    QPen grid(colour);
    grid.setStyle(gridStyle);
    axis->setGridLinePen(grid);
    axis->setLinePenColor(colour);
    return axis;
}

}  // namespace

void TForm1::CreateChart()
{
    Chart = new QChart;
    Chart->legend()->hide();
    Chart->setBackgroundBrush(clGray);
    Chart->setBackgroundRoundness(0);
    Chart->setPlotAreaBackgroundBrush(clGray);
    Chart->setPlotAreaBackgroundVisible(true);
    Chart->setMargins(QMargins(2, 2, 2, 2));
    Chart->layout()->setContentsMargins(0, 0, 0, 0);
    // Axis labels in the user's locale, as the magnet box and the clipboard write numbers: its
    // decimal separator, and no group separators.
    QLocale labelLocale;
    labelLocale.setNumberOptions(labelLocale.numberOptions() | QLocale::OmitGroupSeparator);
    Chart->setLocale(labelLocale);
    Chart->setLocalizeNumbers(true);

    Axis0 = NewAxis(kGridColour, Qt::DotLine);
    Axis1 = NewAxis(kGridColour, Qt::DotLine);
    Axis2 = NewAxis(clOlive, Qt::SolidLine);
    QFont labels = font();
    labels.setPixelSize(10);
    for (QValueAxis *axis : {Axis0, Axis1, Axis2}) axis->setLabelsFont(labels);
    Chart->addAxis(Axis0, Qt::AlignLeft);
    Chart->addAxis(Axis1, Qt::AlignBottom);
    Chart->addAxis(Axis2, Qt::AlignRight);

    for (int t = 0; t < TraceCount; ++t) {
        QLineSeries *series = Traces[t]->Series();
        Chart->addSeries(series);
        series->attachAxis(Axis1);
        series->attachAxis(t == MagnetTrace ? Axis2 : Axis0);
    }

    // A wider or narrower plot area needs the lines thinned for its new width.
    connect(Chart, &QChart::plotAreaChanged, this, [this] { ScheduleChartUpdate(); });
    // The view made a chart of its own when it was made; taking ours, it lets go of that one
    // without deleting it.
    QChart *const unused = Chart1->chart();
    Chart1->setChart(Chart);
    delete unused;
    Chart1->setRenderHint(QPainter::Antialiasing, false);
    UpdateChart();
}

void TForm1::UpdateChart()
{
    chartUpdatePending_ = false;

    SetValueAxisRange(Axis1, Extent.XMin, Extent.XMax, 6);
    SetValueAxisRange(Axis0, Axis0Range.Min, Axis0Range.Max, 5);

    const TLinearAxisTransform &transform = ChartAxisTransformations1LinearAxisTransform1;
    const auto degrees = [&transform](double chartValue) {
        return transform.Enabled ? (chartValue - transform.Offset) / transform.Scale : chartValue;
    };
    SetValueAxisRange(Axis2, degrees(Axis0Range.Min), degrees(Axis0Range.Max), 5);
    Axis2->setVisible(Axis2Visible);

    // Before the chart is laid out its plot area is empty: then every point is shown.
    const int columns = static_cast<int>(Chart->plotArea().width() * devicePixelRatioF());
    for (auto &trace : Traces) trace->Show(Extent.XMin, Extent.XMax, columns);
}

}  // namespace vigilo
