// Copying the logged values to the clipboard: columns, "Copy Current" and "Copy All", line ends
// and the general number format.
#include "fake_spectrometer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLocale>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using vigilo::TForm1;

// Each test runs its own window on the fake spectrometer and delivers the ticks itself.
// Button1Click starts and stops the logging, Button2Click copies every logged sample, and
// Button3Click copies the last SpinEdit1 minutes at one sample per tick.
class ClipboardTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString settings() const { return dir_.filePath("Vigilo.ini"); }

    static QString Clipboard() { return QApplication::clipboard()->text(); }
    static QStringList Lines(const QString &text)
    {
        // Lines end in "\r\n", so the split leaves one empty piece after the last line; dropping
        // it makes size() the number of samples.
        QStringList lines = text.split("\r\n");
        if (lines.back().isEmpty()) lines.pop_back();
        return lines;
    }
    // Channel 0 counts the samples, so each line names its sample.
    static void CountingTicks(TForm1 &form, int count)
    {
        for (int i = 0; i < count; ++i) {
            // Channel 0 reads the tick's index, so a line's first number tells which sample it is.
            FakeSpectrometer::adcs[0] = i;
            form.Timer1Timer();
        }
    }

private slots:
    void init()
    {
        FakeSpectrometer::Reset();
        QFile::remove(settings());  // each test starts from the defaults
        QLocale::setDefault(QLocale::c());
        // A non-empty starting clipboard shows that a copy of nothing really writes empty text and
        // does not just leave the old text in place.
        QApplication::clipboard()->setText("old");
    }

    void nothingLoggedGivesEmptyText()
    {
        auto form = NewForm(settings());
        form->Button2Click();
        QCOMPARE(Clipboard(), QString());
        QApplication::clipboard()->setText("old");
        form->Button3Click();
        QCOMPARE(Clipboard(), QString());
        // A run with nothing checked logs nothing either.
        form->Button1Click();
        // Nothing is checked, so these ticks add no line.
        Ticks(*form, 10);
        form->Button2Click();
        QCOMPARE(Clipboard(), QString());
    }

    void threeSamplesOfChannelAndMagnet()
    {
        auto form = NewForm(settings());
        form->CheckBox1->setChecked(true);
        form->CheckBox10->setChecked(true);
        form->Button1Click();
        FakeSpectrometer::SetMagnetSteps(3241);
        for (int v : {512, 0, 1023}) {
            FakeSpectrometer::adcs[0] = v;
            form->Timer1Timer();
        }
        form->Button2Click();
        // 3241 / 128 = 25.3203125. Each value is followed by one space, including the last value
        // before the line end.
        QCOMPARE(Clipboard(), QString("512 25.3203125 \r\n0 25.3203125 \r\n1023 25.3203125 \r\n"));
        form->Button3Click();
        QCOMPARE(Clipboard(), QString("512 25.3203125 \r\n0 25.3203125 \r\n1023 25.3203125 \r\n"));
    }

    void columnsInTraceOrderHeaterAsGeneralNumber()
    {
        auto form = NewForm(settings());
        for (QCheckBox *box : {form->CheckBox2, form->CheckBox8, form->CheckBox9, form->CheckBox10})
            box->setChecked(true);
        // Span 117 from 401: the heater sits at 401 + 5.85 while off, + 23.4 more while on.
        FakeSpectrometer::adcs[1] = 401;
        FakeSpectrometer::adcs[7] = 518;
        // 25 × 128 steps is exactly 25 degrees, so the general format prints "25" without a
        // decimal point.
        FakeSpectrometer::SetMagnetSteps(25 * 128);
        form->Button1Click();
        form->Timer1Timer();
        FakeSpectrometer::SetHeater(true);
        form->Timer1Timer();
        form->Button2Click();
        // The columns follow the checked boxes: channel 1, channel 7, the heater trace, then the
        // magnet.
        QCOMPARE(Clipboard(), QString("401 518 406.85 25 \r\n401 518 430.25 25 \r\n"));
    }

    void decimalSeparatorFromTheLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        auto form = NewForm(settings());
        form->CheckBox10->setChecked(true);
        FakeSpectrometer::SetMagnetSteps(3241);
        form->Button1Click();
        form->Timer1Timer();
        form->Button2Click();
        // Under the German locale the decimal comma replaces the point.
        QCOMPARE(Clipboard(), QString("25,3203125 \r\n"));
    }

    void copyCurrentTakesTheLastRangeMinutes()
    {
        auto form = NewForm(settings());
        form->CheckBox1->setChecked(true);
        form->SpinEdit1->setValue(2);
        form->Button1Click();
        // 200 samples with a 2-minute range: Copy Current gives the last 120 samples (80 to 199),
        // and Copy All gives every sample from 0.
        CountingTicks(*form, 200);
        form->Button3Click();
        QStringList lines = Lines(Clipboard());
        QCOMPARE(lines.size(), 120);
        QCOMPARE(lines.front(), QString("80 "));
        QCOMPARE(lines.back(), QString("199 "));
        form->Button2Click();
        lines = Lines(Clipboard());
        QCOMPARE(lines.size(), 200);
        QCOMPARE(lines.front(), QString("0 "));
        // After Stop the buttons still export the run, with the range read at the click.
        form->Button1Click();
        // The range is read at the click: 3 minutes gives 180 lines, which holds all 200 minus the
        // first 20.
        form->SpinEdit1->setValue(3);
        form->Button3Click();
        QCOMPARE(Lines(Clipboard()).size(), 180);
    }

    void atMost21700LinesAfterALongRun()
    {
        auto form = NewForm(settings());
        form->CheckBox1->setChecked(true);
        form->SpinEdit1->setValue(360);
        form->Button1Click();
        // Copy All keeps the last 21700 of 21750 samples, so its first line is sample 50. Copy
        // Current at 360 minutes keeps 21600 samples, so its first line is sample 150.
        CountingTicks(*form, 21750);
        form->Button2Click();
        QStringList lines = Lines(Clipboard());
        QCOMPARE(lines.size(), 21700);
        QCOMPARE(lines.front(), QString("50 "));
        form->Button3Click();
        lines = Lines(Clipboard());
        QCOMPARE(lines.size(), 21600);
        QCOMPARE(lines.front(), QString("150 "));
    }

    void traceCheckedAfterStopIsNoColumn()
    {
        auto form = NewForm(settings());
        form->CheckBox1->setChecked(true);
        form->Button1Click();
        // The two ticks after Stop add no line, and channel 2, checked after Stop, adds no column,
        // so only the run's two channel-0 values remain.
        FakeSpectrometer::adcs = {7, 8, 9, 10, 11, 12, 13, 14};
        Ticks(*form, 2);
        form->Button1Click();
        form->CheckBox3->setChecked(true);
        Ticks(*form, 2);
        form->Button2Click();
        QCOMPARE(Clipboard(), QString("7 \r\n7 \r\n"));
    }
};

QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
