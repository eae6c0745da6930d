// The chart's axes under whatever the hardware library returns: a few dozen tick marks at most,
// also while the axes change from one range to the next, and labels in the user's locale.
#include <algorithm>
#include <climits>
#include "axis_ticks.h"
#include "fake_spectrometer.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using vigilo::TForm1;

namespace {

// The tick marks an axis holds right now: every multiple of its interval within its range.
int TickMarks(const QValueAxis &axis)
{
    const double interval = axis.tickInterval();
    if (!(interval > 0)) return -1;
    return static_cast<int>(std::floor(axis.max() / interval) - std::ceil(axis.min() / interval)) + 1;
}

// Label items the chart holds (the axes' labels and titles).
QStringList LabelTexts(const QChart &chart)
{
    QStringList texts;
    for (QGraphicsItem *item : chart.scene()->items())
        if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item)) texts << text->toPlainText();
    return texts;
}

// Records the most tick marks an axis held at any change of its range or interval, that is at
// every moment the chart laid out its labels.
struct TickWatch {
    int most = 0;
    explicit TickWatch(QValueAxis *axis)
    {
        const auto look = [this, axis] { most = std::max(most, TickMarks(*axis)); };
        QObject::connect(axis, &QValueAxis::rangeChanged, axis, look);
        QObject::connect(axis, &QValueAxis::tickIntervalChanged, axis, look);
    }
};

constexpr int kMostLabels = 3 * (vigilo::kMaxAxisTicks + 1) + 3;  // three axes' marks and titles

}  // namespace

class ChartTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString settings() const { return dir_.filePath("Vigilo.ini"); }

private slots:
    void init()
    {
        FakeSpectrometer::Reset();
        QFile::remove(settings());
        QLocale::setDefault(QLocale::c());
    }

    // Changing an axis from one range to another never lets it hold more than kMaxAxisTicks + 1
    // marks, not even between setting its range and its interval.
    void axisRangesKeepFewMarks()
    {
        QValueAxis axis;
        vigilo::UseRoundTicks(&axis);
        TickWatch watch(&axis);
        const double huge = std::numeric_limits<double>::max();
        const std::vector<std::pair<double, double>> ranges = {{0, 1},         {-6451.2, 71986.2},
                                                               {490, 610},     {0, 2147483647.0 * 1.1},
                                                               {31.8, 34.2},   {-2.4e9, 2.4e9},
                                                               {5, 5},         {1e17, 1e17},
                                                               {700, 300},     {0, 5},
                                                               {-huge, huge},  {0, std::nan("")},
                                                               {355.5, 360.5}, {0, 1e-300},
                                                               {-huge, -huge}, {0, 1}};
        for (const auto &[min, max] : ranges) {
            vigilo::SetValueAxisRange(&axis, min, max, 5);
            const int marks = TickMarks(axis);
            QVERIFY2(marks >= 2 && marks <= vigilo::kMaxAxisTicks + 1,
                     qPrintable(QString("%1 .. %2: %3 marks").arg(min).arg(max).arg(marks)));
            QVERIFY(axis.max() > axis.min());
        }
        QVERIFY2(watch.most <= vigilo::kMaxAxisTicks + 1, qPrintable(QString::number(watch.most)));
        // The ranges it was given, in order and with the ends swapped when reversed.
        vigilo::SetValueAxisRange(&axis, 700, 300, 5);
        QCOMPARE(axis.min(), 300.0);
        QCOMPARE(axis.max(), 700.0);
        QCOMPARE(axis.tickInterval(), 100.0);
        vigilo::SetValueAxisRange(&axis, std::nan(""), 1, 5);  // not finite: left as it was
        QCOMPARE(axis.min(), 300.0);
        vigilo::SetValueAxisRange(&axis, 5, 5, 5);  // empty: one unit wide
        QCOMPARE(axis.min(), 5.0);
        QCOMPARE(axis.max(), 6.0);
    }

    // Whatever the library reads, the shown window lays out a few dozen labels at most and goes
    // on: the range follows the readings, the status panel the replies.
    void anyReadingLeavesTheWindowResponsive_data()
    {
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<QList<int>>("readings");  // per minute, all checked channels; empty: counting
        QTest::addColumn<int>("seconds");
        const int most = std::numeric_limits<int32_t>::max(), least = std::numeric_limits<int32_t>::min();
        QTest::newRow("65535 on every channel")
            << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << QList<int>{65535} << 1;
        QTest::newRow("one channel at 65535") << QList<int>{0} << QList<int>{65535} << 120;
        QTest::newRow("counting, after 21701 s") << QList<int>{0} << QList<int>{} << 21701;
        QTest::newRow("the ends of int") << QList<int>{0} << QList<int>{most, least, most, 500} << 240;
        QTest::newRow("wide and narrow by turns")
            << QList<int>{0, 1} << QList<int>{65535, 300, -70000, 300} << 240;
        QTest::newRow("eight ordinary channels")
            << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << QList<int>{700} << 1;
    }
    void anyReadingLeavesTheWindowResponsive()
    {
        QFETCH(QList<int>, channels);
        QFETCH(QList<int>, readings);
        QFETCH(int, seconds);
        auto form = NewForm(settings());
        for (int k : channels) form->ADCCheckBoxes[k]->setChecked(true);
        form->CheckBox10->setChecked(true);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        TickWatch left(form->Axis0), bottom(form->Axis1), right(form->Axis2);

        FakeSpectrometer::counting = readings.isEmpty();
        form->Button1Click();
        for (int second = 0; second < seconds; ++second) {
            if (!readings.isEmpty()) {
                // The channels spread: channel k reads the minute's value less 7 k.
                for (int k = 0; k < 8; ++k)
                    FakeSpectrometer::adcs[k] = static_cast<int>(std::max<long long>(
                        INT_MIN, static_cast<long long>(readings[(second / 60) % readings.size()]) - (k % 2) * 7 * k));
            }
            form->Timer1Timer();
            if (second % 60 == 0 || second == seconds - 1) QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();

        QVERIFY2(left.most <= vigilo::kMaxAxisTicks + 1, qPrintable(QString::number(left.most)));
        QVERIFY2(bottom.most <= vigilo::kMaxAxisTicks + 1, qPrintable(QString::number(bottom.most)));
        QVERIFY2(right.most <= vigilo::kMaxAxisTicks + 1, qPrintable(QString::number(right.most)));
        QVERIFY(LabelTexts(*form->Chart).size() <= kMostLabels);
        // The chart shows the last range the readings gave.
        QCOMPARE(form->Axis0->min(), form->Axis0Range.Min);
        QCOMPARE(form->Axis0->max(), form->Axis0Range.Max);
        // And the window goes on: a tick shows the next reply, a repaint draws.
        FakeSpectrometer::SetMagnetSteps(3241);
        form->Timer1Timer();
        QCOMPARE(form->StaticText11->text(), QString("25.32"));
        QVERIFY(!form->grab().isNull());
    }

    void axisLabelsFollowTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("half");   // a label with a fraction
        QTest::addColumn<QString>("other");  // the separator no label has
        QTest::newRow("C") << "C"
                           << "42.5"
                           << ",";
        QTest::newRow("German") << "de_DE"
                                << "42,5"
                                << ".";
    }
    void axisLabelsFollowTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, half);
        QFETCH(QString, other);
        QLocale::setDefault(QLocale(locale));
        auto form = NewForm(settings());
        form->CheckBox1->setChecked(true);
        form->CheckBox10->setChecked(true);
        FakeSpectrometer::adcs[0] = 1000;
        FakeSpectrometer::SetMagnetSteps(25 * 128);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->Button1Click();
        form->Timer1Timer();
        // The chart catches up, then lays its labels out again for their new widths.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Left axis 990 .. 1110 counts in steps of 20; right axis 41.8 .. 44.2 degrees in halves.
        const QStringList labels = LabelTexts(*form->Chart);
        QVERIFY2(labels.contains(half), qPrintable(labels.join(' ')));
        QVERIFY2(labels.contains("1000"), qPrintable(labels.join(' ')));  // no group separator
        for (const QString &label : labels) QVERIFY2(!label.contains(other), qPrintable(label));
        // The magnet box writes the same separator.
        QCOMPARE(form->StaticText11->text(), locale == "C" ? QString("25.00") : QString("25,00"));
    }
};

QTEST_MAIN(ChartTest)
#include "chart_test.moc"
