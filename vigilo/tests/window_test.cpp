// The monitor window: controls and their places, start and stop, the one-second cycle, the trace
// history with its cap, and the chart's time window.
#include "fake_spectrometer.h"
#include "zyrsystem/zyrsystem_simulator.h"

#include <QChartView>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>

using vigilo::TForm1;

// Ticks(form, n) stands for n one-second cycles, since LogTime reads n / 60 minutes after it. The
// tests drive Button1Click and the spin box directly.
class WindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString settings() const { return dir_.filePath("Vigilo.ini"); }

private slots:
    void init()
    {
        FakeSpectrometer::Reset();
        // Removing the file makes each test start from the defaults, including the 5-minute range.
        QFile::remove(settings());
    }

    void controlsAsDesigned()
    {
        auto form = NewForm(settings());
        QCOMPARE(form->windowTitle(), QString("ADC Log"));
        QCOMPARE(form->minimumSize(), QSize(480, 320));
        QCOMPARE(form->Button1->text(), QString("Start"));
        QCOMPARE(form->Button2->text(), QString("Copy All"));
        QCOMPARE(form->Button3->text(), QString("Copy Current"));
        for (int k = 0; k < 8; ++k) QCOMPARE(form->ADCCheckBoxes[k]->text(), QString("ADC %1").arg(k));
        QCOMPARE(form->StaticText1->text(), QString("Range ( Minutes ) "));
        QCOMPARE(form->SpinEdit1->minimum(), 2);
        QCOMPARE(form->SpinEdit1->maximum(), 360);
        QCOMPARE(form->StaticText3->text(), QString("  ??"));
        QCOMPARE(form->StaticText11->text(), QString("??"));
        QCOMPARE(form->Timer1->interval(), 1000);
        // Trace names run ADC1 .. ADC8 while the check boxes read ADC 0 .. ADC 7. Trace t takes
        // the colour of box t, and the heater and magnet take theirs.
        const char *names[] = {"ADC1", "ADC2", "ADC3", "ADC4",   "ADC5",
                               "ADC6", "ADC7", "ADC8", "Heater", "Magnet"};
        const QColor colours[] = {{255, 0, 0},     {0, 255, 0},    {0, 255, 255},   {255, 255, 0},
                                  {255, 0, 255},   {0, 0, 255},    {166, 202, 240}, {255, 255, 255},
                                  {128, 255, 128}, {255, 128, 192}};
        for (int t = 0; t < TForm1::TraceCount; ++t) {
            QCOMPARE(form->Traces[t]->Name(), QString(names[t]));
            QCOMPARE(form->Traces[t]->Series()->pen().color(), colours[t]);
        }
        // Before the first Start the magnet axis shows, through its transform.
        QVERIFY(form->Axis2Visible);
        QVERIFY(form->ChartAxisTransformations1LinearAxisTransform1.Enabled);
    }

    void controlsFollowTheirAnchors()
    {
        auto form = NewForm(settings());
        form->show();
        form->resize(600, 500);  // 120 wider and 90 higher than designed
        // Panel1 is anchored on all sides and grows by the full 120 x 90. Chart1, anchored inside
        // Panel1, grows by the same amount because its parent does.
        QCOMPARE(form->Panel1->geometry(), QRect(9, 8, 461 + 120, 295 + 90));
        QCOMPARE(form->Chart1->geometry(), QRect(7, 9, 438 + 120, 275 + 90));
        // Controls anchored left and bottom keep their x and move down by 90.
        QCOMPARE(form->Button1->geometry(), QRect(8, 311 + 90, 68, 25));
        QCOMPARE(form->CheckBox8->geometry(), QRect(168, 362 + 90, 50, 17));
        QCOMPARE(form->ChannelSwatches[7]->geometry(), QRect(218, 362 + 90, 19, 17));
        QCOMPARE(form->Button2->geometry(), QRect(96, 383 + 90, 80, 26));
        // Controls anchored right and bottom move right by 120 and down by 90.
        QCOMPARE(form->SpinEdit1->geometry(), QRect(403 + 120, 311 + 90, 67, 21));
        QCOMPARE(form->StaticText1->geometry(), QRect(300 + 120, 312 + 90, 103, 20));
        QCOMPARE(form->StaticText11->geometry(), QRect(430 + 120, 390 + 90, 45, 17));
        // A smaller size is held at the 480 x 320 minimum.
        form->resize(100, 100);
        QCOMPARE(form->size(), QSize(480, 320));
    }

    void pointsLieAtTheirSampleTimes()
    {
        auto form = NewForm(settings());
        form->CheckBox1->setChecked(true);
        form->CheckBox10->setChecked(true);
        form->Button1Click();
        FakeSpectrometer::adcs = {512, 1, 2, 3, 4, 5, 6, 7};
        Ticks(*form, 1);
        // The fake records the channel argument of the ADC read, and the form passes 7.
        QCOMPARE(FakeSpectrometer::lastChannelArgument, 7);
        QCOMPARE(form->Traces[0]->Count(), 1);
        // Sample n lies at x = n / 60 minutes, so tick 1 is at 1/60 with the reading 512.
        QCOMPARE(form->Traces[0]->Point(0), QPointF(1.0 / 60, 512));
        FakeSpectrometer::adcs[0] = 300;
        Ticks(*form, 2);
        // Ticks 2 and 3 put point 2 at 3/60, and the magnet trace shares the same times.
        QCOMPARE(form->Traces[0]->Point(2), QPointF(3.0 / 60, 300));
        QCOMPARE(form->Traces[TForm1::MagnetTrace]->Point(2).x(), 3.0 / 60);
        QCOMPARE(form->LogTime, 3.0 / 60);
        // Unchecked channels get no points.
        for (int t = 1; t < TForm1::TraceCount - 1; ++t) QCOMPARE(form->Traces[t]->Count(), 0);
    }

    void timeWindow_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<double>("xmin");
        QTest::addColumn<double>("xmax");
        // While LogTime is below the range the window is 0 .. range. 435 ticks are 7.25 minutes,
        // so a 5-minute range shows 2.25 .. 7.25 and a 2-minute range 5.25 .. 7.25.
        QTest::newRow("idle") << 5 << 0 << 0.0 << 5.0;
        QTest::newRow("3.5 of 5 minutes") << 5 << 210 << 0.0 << 5.0;
        // 300 ticks give xmin = 5 - 5 = 0 exactly, the last count before the window starts to
        // slide.
        QTest::newRow("exactly 5 minutes") << 5 << 300 << 0.0 << 5.0;
        QTest::newRow("7.25 minutes") << 5 << 435 << 2.25 << 7.25;
        QTest::newRow("2-minute range") << 2 << 435 << 5.25 << 7.25;
    }
    void timeWindow()
    {
        QFETCH(int, range);
        QFETCH(int, ticks);
        QFETCH(double, xmin);
        QFETCH(double, xmax);
        auto form = NewForm(settings());
        form->SpinEdit1->setValue(range);
        form->Button1Click();
        Ticks(*form, ticks);
        QCOMPARE(form->Extent.XMin, xmin);
        QCOMPARE(form->Extent.XMax, xmax);
    }

    void changingTheRangeMovesTheWindowAtOnceAlsoWhenIdle()
    {
        auto form = NewForm(settings());
        form->Button1Click();
        Ticks(*form, 435);
        form->Button1Click();  // Stop keeps the time
        QCOMPARE(form->LogTime, 7.25);
        // The spin box's valueChanged runs CalcXLimits even while idle: 7.25 - 3 = 4.25.
        form->SpinEdit1->setValue(3);
        QCOMPARE(form->Extent.XMin, 4.25);
        QCOMPARE(form->Extent.XMax, 7.25);
        // 7.25 - 10 is negative, so the window is pinned to 0 .. 10.
        form->SpinEdit1->setValue(10);
        QCOMPARE(form->Extent.XMin, 0.0);
        QCOMPARE(form->Extent.XMax, 10.0);
    }

    void tracesKeepAtMost21700Points()
    {
        auto form = NewForm(settings());
        form->CheckBox1->setChecked(true);
        form->CheckBox9->setChecked(true);
        form->CheckBox10->setChecked(true);
        form->Button1Click();
        // 21701 samples are one more than the cap, so sample 1 is dropped. Every capped trace then
        // starts at 2/60 and ends at 21701/60.
        Ticks(*form, 21701);
        for (int t : {0, TForm1::HeaterTrace, TForm1::MagnetTrace}) {
            QCOMPARE(form->Traces[t]->Count(), TForm1::MaxTracePoints);
            QCOMPARE(form->Traces[t]->Point(0).x(), 2.0 / 60);
            QCOMPARE(form->Traces[t]->Point(TForm1::MaxTracePoints - 1).x(), 21701.0 / 60);
        }
        // The unchecked channel 1 gets no points at all.
        QCOMPARE(form->Traces[1]->Count(), 0);
        // Each further sample drops the oldest, so trace 0 now starts at 3/60.
        Ticks(*form, 1);
        QCOMPARE(form->Traces[0]->Count(), TForm1::MaxTracePoints);
        QCOMPARE(form->Traces[0]->Point(0).x(), 3.0 / 60);
    }

    void startAndStop()
    {
        auto form = NewForm(settings());
        form->CheckBox1->setChecked(true);
        form->CheckBox2->setChecked(true);
        form->Button1Click();
        QVERIFY(form->Running);
        QCOMPARE(form->Button1->text(), QString("Stop"));
        // -1 marks the heater scale as not yet set. The first sample of the run computes it.
        QCOMPARE(form->HeaterOffset, -1.0);
        // The channel, heater and magnet boxes are all locked while running. These four stand for
        // the ten.
        for (QCheckBox *box : {form->CheckBox1, form->CheckBox5, form->CheckBox9, form->CheckBox10})
            QVERIFY(!box->isEnabled());
        Ticks(*form, 90);

        form->Button1Click();
        QVERIFY(!form->Running);
        QCOMPARE(form->Button1->text(), QString("Start"));
        // Stop clears the heater scale as well, so the next run rescales it.
        QCOMPARE(form->HeaterOffset, -1.0);
        QCOMPARE(form->HeaterFactor, 0.0);
        for (QCheckBox *box : {form->CheckBox1, form->CheckBox5, form->CheckBox9, form->CheckBox10})
            QVERIFY(box->isEnabled());
        // The run stays: time, window and points.
        QCOMPARE(form->LogTime, 1.5);
        QCOMPARE(form->Traces[1]->Count(), 90);
        const int adcCalls = FakeSpectrometer::adcCalls;
        const int transactions = FakeSpectrometer::transactionCalls;
        Ticks(*form, 5);  // idle ticks poll the status only
        QCOMPARE(FakeSpectrometer::adcCalls, adcCalls);
        // Each idle tick is one status transaction and no ADC read.
        QCOMPARE(FakeSpectrometer::transactionCalls, transactions + 5);
        QCOMPARE(form->LogTime, 1.5);
        QCOMPARE(form->Traces[1]->Count(), 90);

        // A new run starts empty, also for the channel that is no longer checked.
        form->CheckBox2->setChecked(false);
        form->Button1Click();
        // Start resets the time and clears every trace, checked or not.
        QCOMPARE(form->LogTime, 0.0);
        QCOMPARE(form->TickCount, 0);
        QCOMPARE(form->Traces[1]->Count(), 0);
        Ticks(*form, 2);
        QCOMPARE(form->Traces[0]->Count(), 2);
        QCOMPARE(form->Traces[1]->Count(), 0);
    }

    // A check box locked while logging looks disabled: its colour paler but of the same hue, its
    // caption no longer black but a darker shade of that colour.
    void lockedCheckBoxesLookDisabledInTheirColours_data()
    {
        QTest::addColumn<int>("box");  // 0 .. 7 the channels, 8 heater, 9 magnet
        QTest::addColumn<QColor>("colour");
        QTest::newRow("ADC 0, red") << 0 << QColor(255, 0, 0);
        QTest::newRow("ADC 5, blue") << 5 << QColor(0, 0, 255);
        QTest::newRow("ADC 6, sky blue") << 6 << QColor(166, 202, 240);
        QTest::newRow("Heater") << 8 << QColor(128, 255, 128);
        QTest::newRow("Magnet") << 9 << QColor(255, 128, 192);
    }
    void lockedCheckBoxesLookDisabledInTheirColours()
    {
        QFETCH(int, box);
        QFETCH(QColor, colour);
        auto form = NewForm(settings());
        // Rows 8 and 9 map to CheckBox9 (heater) and CheckBox10 (magnet).
        QCheckBox *check = box < 8 ? form->ADCCheckBoxes[box] : box == 8 ? form->CheckBox9 : form->CheckBox10;
        check->setChecked(true);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QImage idle = check->grab().toImage();
        form->Button1Click();
        QVERIFY(!check->isEnabled());
        const QImage locked = check->grab().toImage();
        QCOMPARE(locked.size(), idle.size());
        // Locking must change the look of the box.
        QVERIFY(locked != idle);

        // The background, at the top right corner, away from the indicator and the caption.
        const QPoint corner(idle.width() - 2, 1);
        QCOMPARE(idle.pixelColor(corner), colour);
        const QColor pale = locked.pixelColor(corner);
        // The pale background keeps the hue within 3 and is less saturated or lighter than the
        // colour.
        QVERIFY2(std::abs(pale.hslHue() - colour.hslHue()) <= 3, qPrintable(pale.name()));
        QVERIFY2(pale.hslSaturation() < colour.hslSaturation() || pale.lightness() > colour.lightness(),
                 qPrintable(pale.name()));

        // The caption's darkest pixel: black while idle, a shade of the colour while locked.
        const auto darkest = [](const QImage &image) {
            // The scan starts from white and looks only at the right two thirds, where the caption
            // is, leaving out the indicator.
            QColor dark = Qt::white;
            for (int y = 0; y < image.height(); ++y)
                for (int x = image.width() / 3; x < image.width(); ++x)
                    if (image.pixelColor(x, y).lightness() < dark.lightness()) dark = image.pixelColor(x, y);
            return dark;
        };
        QVERIFY2(darkest(idle).lightness() < 30, qPrintable(darkest(idle).name()));
        const QColor caption = darkest(locked);
        // The caption shade is the pale colour halfway to black. It must be clearly darker than
        // the background (by more than 40) yet not black (at least 60).
        QVERIFY2(caption.lightness() >= 60 && caption.lightness() < pale.lightness() - 40,
                 qPrintable(caption.name()));
        QVERIFY2(std::abs(caption.hslHue() - colour.hslHue()) <= 6, qPrintable(caption.name()));

        // Stop unlocks it: as it was.
        form->Button1Click();
        // Once unlocked, the box is pixel for pixel as it was before Start.
        QCOMPARE(check->grab().toImage(), idle);
    }

    void magnetAxisShowsOnlyForMagnetRuns()
    {
        auto form = NewForm(settings());
        // A run without the magnet box hides the magnet axis and disables its transform.
        form->Button1Click();
        QVERIFY(!form->Axis2Visible);
        QVERIFY(!form->ChartAxisTransformations1LinearAxisTransform1.Enabled);
        form->Button1Click();
        form->CheckBox10->setChecked(true);
        // With the magnet checked before the next Start, both come back.
        form->Button1Click();
        QVERIFY(form->Axis2Visible);
        QVERIFY(form->ChartAxisTransformations1LinearAxisTransform1.Enabled);
    }

    void chartShowsTheWindowAndTheMagnetScale()
    {
        auto form = NewForm(settings());
        form->CheckBox1->setChecked(true);
        form->CheckBox10->setChecked(true);
        FakeSpectrometer::adcs[0] = 500;
        FakeSpectrometer::SetMagnetSteps(25 * 128);
        form->Button1Click();
        Ticks(*form, 600);                  // 10 minutes; the range shows the last 5
        QCoreApplication::processEvents();  // the chart catches up from the event loop
        QCOMPARE(form->Axis1->min(), 5.0);
        QCOMPARE(form->Axis1->max(), 10.0);
        // A constant 500 gives the axis 490 .. 610, as in the status tests.
        QCOMPARE(form->Axis0->min(), 490.0);
        QCOMPARE(form->Axis0->max(), 610.0);
        // Scale 50, offset (3 - 25) * 50: the left axis's 490 .. 610 is 31.8 .. 34.2 degrees.
        QCOMPARE(form->Axis2->min(), 31.8);
        // Degrees are (y - Offset) / Scale: (490 + 1100) / 50 = 31.8 and (610 + 1100) / 50 = 34.2.
        QCOMPARE(form->Axis2->max(), 34.2);
        QVERIFY(form->Axis2->isVisible());
        // The lines hold the window's points and one neighbour before it.
        QLineSeries *adc = form->Traces[0]->Series();
        // Samples 300 .. 600 lie in the window, 301 points, and sample 299 just before it makes
        // 302.
        QCOMPARE(adc->count(), 302);
        QCOMPARE(adc->at(0).x(), 299.0 / 60);
        QCOMPARE(adc->at(301), QPointF(10.0, 500.0));
        // The magnet line holds degrees (25), not ADC units.
        QCOMPARE(form->Traces[TForm1::MagnetTrace]->Series()->at(301).y(), 25.0);
    }

    void longWindowsAreThinnedPerPixelColumn()
    {
        vigilo::TraceSeries trace("ADC1", Qt::red);
        // The trace is used alone, without a form, and the unique_ptr deletes its series when the
        // test ends.
        std::unique_ptr<QLineSeries> owner(trace.Series());
        // 21700 samples lie one sixtieth of a minute apart with values (i * 37) % 1000 and a
        // single spike of +5000 at sample 12345. Because 37 and 1000 share no factor, every
        // thousandth sample is 0.
        for (int i = 1; i <= 21700; ++i) trace.Append(i / 60.0, (i * 37) % 1000 + (i == 12345 ? 5000 : 0));
        // 360 minutes over 100 pixel columns.
        trace.Show(0.0, 360.0, 100);
        QLineSeries *shown = trace.Series();
        // At most four points survive per column, which is 400 for 100 columns.
        QVERIFY(shown->count() <= 400);
        QVERIFY(shown->count() >= 200);
        QCOMPARE(shown->at(0), trace.Point(0));
        QCOMPARE(shown->at(shown->count() - 1), trace.Point(21599));  // at the right edge, 360 minutes
        double low = 1e9, high = -1e9;
        for (int i = 0; i < shown->count(); ++i) {
            // The thinned line stays in increasing x.
            if (i > 0) QVERIFY(shown->at(i).x() > shown->at(i - 1).x());
            low = std::min(low, shown->at(i).y());
            high = std::max(high, shown->at(i).y());
        }
        QCOMPARE(low, 0.0);  // every extreme stays on the line
        QCOMPARE(high, 5000.0 + (12345 * 37) % 1000);
        // A window with fewer points than four per column shows them all.
        trace.Show(0.0, 5.0, 100);
        // 300 points, three per column, are all kept: samples 1 .. 300, up to x = 5.
        QCOMPARE(shown->count(), 300);
    }

    void runsOnTheSimulatedSpectrometer()
    {
        // The simulator is reset with its default seed before the run.
        ZyrSimulatorReset(ZYR_SIMULATOR_DEFAULT_SEED);
        vigilo::TForm1 form(settings());  // the linked library
        // The timer is stopped so that only Ticks drives the cycles.
        form.Timer1->stop();
        for (QCheckBox *box : form.ADCCheckBoxes) box->setChecked(true);
        form.CheckBox9->setChecked(true);
        form.CheckBox10->setChecked(true);
        form.Button1Click();
        Ticks(form, 600);
        for (int t = 0; t < 8; ++t) {
            // With every channel checked, 600 ticks give 600 points per channel, each within 0 ..
            // 1023.
            QCOMPARE(form.Traces[t]->Count(), 600);
            for (int i = 0; i < 600; ++i) {
                const double y = form.Traces[t]->Point(i).y();
                QVERIFY(y >= 0 && y <= 1023);
            }
        }
        // The simulated magnet reads between 24 and 26 degrees, and the read-out shows two
        // decimals.
        QVERIFY(form.MagnetTemp > 24 && form.MagnetTemp < 26);
        QVERIFY(QRegularExpression("^2[45]\\.\\d\\d$").match(form.StaticText11->text()).hasMatch());
        QVERIFY(form.StaticText10->text() == "ON" || form.StaticText10->text() == "OFF");
        // The heater trace takes two levels, a step of a fifth of the span apart.
        double low = 1e9, high = -1e9;
        for (int i = 0; i < 600; ++i) {
            low = std::min(low, form.Traces[TForm1::HeaterTrace]->Point(i).y());
            high = std::max(high, form.Traces[TForm1::HeaterTrace]->Point(i).y());
        }
        // This holds only if the simulated heater is both on and off somewhere in the 600 samples.
        QCOMPARE(high - low, form.HeaterFactor);
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
