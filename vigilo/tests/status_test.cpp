// The status read-out (status boxes, heater, magnet temperature) and the vertical scaling of the
// traces: range, magnet transform and heater step.
#include "fake_spectrometer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using vigilo::TForm1;

// Each test builds a fresh form over the fake spectrometer, sets reply bytes or ADC readings
// through FakeSpectrometer's statics, and calls Timer1Timer by hand to run exactly one cycle.
class StatusTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The settings file lives in this object's temporary directory, so no test reads or writes a
    // Vigilo.ini outside it.
    QString settings() const { return dir_.filePath("Vigilo.ini"); }

    // A run with the given channels checked (index 0 is "ADC 0") on constant readings.
    std::unique_ptr<TForm1> StartRun(std::initializer_list<int> channels, bool heater = false)
    {
        // The channel and heater boxes are set before Button1Click starts the run, as in the
        // window, where starting the run locks them.
        auto form = NewForm(settings());
        for (int k : channels) form->ADCCheckBoxes[k]->setChecked(true);
        form->CheckBox9->setChecked(heater);
        form->Button1Click();
        return form;
    }

private slots:
    void init()
    {
        FakeSpectrometer::Reset();
        QFile::remove(settings());  // each test starts from the defaults
        // The C locale gives the magnet read-out a decimal point unless a row sets another locale.
        QLocale::setDefault(QLocale::c());
    }

    void statusBoxes_data()
    {
        QTest::addColumn<int>("statusByte");
        QTest::addColumn<QStringList>("boxes");  // mismatch, RF AMP, fault, DC power
        // Bit 2 drives the mismatch box, bit 3 RF AMP, bit 4 fault and bit 5 DC power. 0x3C sets
        // all four of them, while 0xC3 sets only bits 0, 1, 6 and 7, which the boxes ignore.
        QTest::newRow("0x3C: bits 2-5 set") << 0x3C << QStringList{" YES", " DOWN", " YES", " YES"};
        QTest::newRow("0x00") << 0x00 << QStringList{" NO", " UP", " NO", " NO"};
        QTest::newRow("0xC3: other bits only") << 0xC3 << QStringList{" NO", " UP", " NO", " NO"};
        QTest::newRow("0x08: RF amplifier down") << 0x08 << QStringList{" NO", " DOWN", " NO", " NO"};
        QTest::newRow("0x24: mismatch, DC power") << 0x24 << QStringList{" YES", " UP", " NO", " YES"};
    }
    void statusBoxes()
    {
        QFETCH(int, statusByte);
        QFETCH(QStringList, boxes);
        auto form = NewForm(settings());
        // Byte 9 of the status reply carries the status bits.
        FakeSpectrometer::reply[9] = static_cast<uint8_t>(statusByte);
        form->Timer1Timer();  // idle: the status is read all the same
        // One status transaction: command 2, one byte sent and 30 bytes back.
        QCOMPARE(FakeSpectrometer::lastCommand, uint8_t(2));
        QCOMPARE(FakeSpectrometer::lastCommandLength, 1);
        QCOMPARE(FakeSpectrometer::lastReplyLength, 30);
        QCOMPARE(form->StaticText8->text(), boxes[0]);
        QCOMPARE(form->StaticText3->text(), boxes[1]);
        QCOMPARE(form->StaticText4->text(), boxes[2]);
        QCOMPARE(form->StaticText6->text(), boxes[3]);
    }

    void magnetTemperature_data()
    {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("shown");
        // 0x0C, 0xA9 is 3241 steps, and at 128 steps per degree that is 25.3203125, shown with two
        // decimals as 25.32.
        QTest::newRow("3241 steps") << 0x0C << 0xA9 << "C" << 25.3203125 << "25.32";
        // 0xFFFF is 65535 steps, and 65535 / 128 = 511.9921875.
        QTest::newRow("largest") << 0xFF << 0xFF << "C" << 511.9921875 << "511.99";
        QTest::newRow("zero") << 0 << 0 << "C" << 0.0 << "0.00";
        // The read-out follows the default locale, so German shows a decimal comma.
        QTest::newRow("decimal comma") << 0x0C << 0xA9 << "de_DE" << 25.3203125 << "25,32";
    }
    void magnetTemperature()
    {
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(QString, locale);
        QFETCH(double, degrees);
        QFETCH(QString, shown);
        QLocale::setDefault(QLocale(locale));
        auto form = NewForm(settings());
        // Bytes 15 and 16 hold the high and low byte of the temperature in 1/128-degree steps.
        FakeSpectrometer::reply[15] = static_cast<uint8_t>(high);
        FakeSpectrometer::reply[16] = static_cast<uint8_t>(low);
        form->Timer1Timer();
        QCOMPARE(form->MagnetTemp, degrees);
        QCOMPARE(form->StaticText11->text(), shown);
    }

    void heaterState()
    {
        auto form = NewForm(settings());
        // Bit 6 of reply byte 20 is the heater. 0x40 sets only that bit and 0xBF every other bit,
        // so only bit 6 decides.
        FakeSpectrometer::reply[20] = 0x40;
        form->Timer1Timer();
        QCOMPARE(form->HeaterOn, 1);
        QCOMPARE(form->StaticText10->text(), QString("ON"));
        FakeSpectrometer::reply[20] = 0xBF;  // every bit but 6
        form->Timer1Timer();
        QCOMPARE(form->HeaterOn, 0);
        QCOMPARE(form->StaticText10->text(), QString("OFF"));
    }

    void oneConstantChannel()
    {
        auto form = StartRun({0}, true);
        FakeSpectrometer::adcs[0] = 500;
        FakeSpectrometer::SetMagnetSteps(25 * 128);
        form->Timer1Timer();
        // A constant reading of 500 gives span 100 and minimum 500. The axis reaches a tenth of
        // the span below and above: 500 - 10 to 500 + 100 + 10. The scale is span / 2 = 50, and at
        // 25 degrees the offset is (3 - 25) * 50.
        QCOMPARE(form->ADCSpan, 100.0);
        QCOMPARE(form->ADCMin, 500.0);
        QCOMPARE(form->Axis0Range.Min, 490.0);
        QCOMPARE(form->Axis0Range.Max, 610.0);
        QCOMPARE(form->ChartAxisTransformations1LinearAxisTransform1.Scale, 50.0);
        QCOMPARE(form->ChartAxisTransformations1LinearAxisTransform1.Offset, -22 * 50.0);
        // The heater step: 5 % of the span above the minimum while off, 25 % while on.
        QCOMPARE(form->Traces[TForm1::HeaterTrace]->Point(0).y(), 505.0);
        FakeSpectrometer::SetHeater(true);
        form->Timer1Timer();
        // The second sample is point 1. With the heater bit set it lies at HeaterOffset 505 plus
        // HeaterFactor 20.
        QCOMPARE(form->Traces[TForm1::HeaterTrace]->Point(1).y(), 525.0);
    }

    void spreadChannelsRoundHalfToEven()
    {
        auto form = StartRun({2, 6});
        FakeSpectrometer::adcs[2] = 701;
        FakeSpectrometer::adcs[6] = 200;
        FakeSpectrometer::adcs[0] = 1000;  // unchecked channels do not count
        form->Timer1Timer();
        // Readings 701 and 200 give span 501 and minimum 200. A tenth of the span, 50.1, widens
        // the axis to 149.9 .. 751.1, and the scale 501 / 2 = 250.5 rounds half to even to 250.
        QCOMPARE(form->ADCSpan, 501.0);
        QCOMPARE(form->ChartAxisTransformations1LinearAxisTransform1.Scale, 250.0);  // 250.5
        QCOMPARE(form->Axis0Range.Min, 149.9);
        QCOMPARE(form->Axis0Range.Max, 751.1);
    }

    void magnetOffsetRoundsHalfToEven_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("rounded");
        QTest::newRow("25.5") << 25.5 << 26.0;
        QTest::newRow("24.5") << 24.5 << 24.0;
        QTest::newRow("25.4921875") << 25.4921875 << 25.0;
    }
    void magnetOffsetRoundsHalfToEven()
    {
        QFETCH(double, degrees);
        QFETCH(double, rounded);
        auto form = StartRun({0});
        FakeSpectrometer::adcs[0] = 300;  // span 100, scale 50
        // Every row is a whole number of steps (3264, 3136 and 3263), so the temperature is exact
        // and only the rounding of the offset is tested.
        FakeSpectrometer::SetMagnetSteps(static_cast<int>(degrees * 128));
        form->Timer1Timer();
        // The offset is (3 - round(temperature)) * scale, with halves rounding to even: 25.5
        // becomes 26 and 24.5 becomes 24.
        QCOMPARE(form->ChartAxisTransformations1LinearAxisTransform1.Offset, (3 - rounded) * 50);
    }

    void rangeFollowsOnceAMinute()
    {
        auto form = StartRun({0});
        FakeSpectrometer::adcs[0] = 500;
        form->Timer1Timer();
        // The first sample sets the axis: 500 - a tenth of the span 100.
        QCOMPARE(form->Axis0Range.Min, 490.0);
        FakeSpectrometer::adcs[0] = 800;
        form->Timer1Timer();
        QCOMPARE(form->ADCMin, 800.0);  // the values follow every sample ...
        // Ticks 3 to 60 leave the axis where the first sample put it. Tick 61 is the next update.
        Ticks(*form, 58);
        QCOMPARE(form->Axis0Range.Min, 490.0);  // ... the axis only on every 60th
        form->Timer1Timer();
        QCOMPARE(form->Axis0Range.Min, 790.0);
        // Stop and Start do not restart the count.
        Ticks(*form, 30);
        // The 30 ticks before the restart and the 29 after it make 59 since the update at tick 61.
        // The next call is therefore the 60th and moves the axis, although Start set TickCount
        // back to 0.
        form->Button1Click();
        form->Button1Click();
        FakeSpectrometer::adcs[0] = 100;
        Ticks(*form, 29);
        QCOMPARE(form->Axis0Range.Min, 790.0);
        form->Timer1Timer();
        // A constant 100 gives span 100, so the axis starts at 100 - 10 = 90.
        QCOMPARE(form->Axis0Range.Min, 90.0);
    }

    void noChannelChecked()
    {
        auto form = StartRun({}, true);
        FakeSpectrometer::adcs.fill(400);
        form->Timer1Timer();
        QCOMPARE(form->ADCSpan, 100.0);
        // With no channel checked the readings of 400 are ignored. The minimum stays 1023 and the
        // span 100, so the axis is 1013 .. 1133 and the heater's off level is 1023 + 5 = 1028.
        QCOMPARE(form->ADCMin, 1023.0);
        QCOMPARE(form->Axis0Range.Min, 1013.0);
        QCOMPARE(form->Axis0Range.Max, 1133.0);
        QCOMPARE(form->Traces[TForm1::HeaterTrace]->Point(0).y(), 1028.0);
    }

    void heaterStepIsFixedForTheRun()
    {
        auto form = StartRun({0}, true);
        FakeSpectrometer::adcs[0] = 500;
        form->Timer1Timer();
        // HeaterFactor is a fifth of the span (100 / 5 = 20), and HeaterOffset is the minimum plus
        // 5 % of the span (500 + 5).
        QCOMPARE(form->HeaterFactor, 20.0);
        QCOMPARE(form->HeaterOffset, 505.0);
        FakeSpectrometer::adcs[0] = 200;
        // After the drop to 200, ticks 2 to 121 leave the heater scale alone, so the last of the
        // 121 points is still at 505.
        Ticks(*form, 120);
        QCOMPARE(form->HeaterOffset, 505.0);
        QCOMPARE(form->Traces[TForm1::HeaterTrace]->Point(120).y(), 505.0);
        // The next run scales it anew on its first sample.
        form->Button1Click();
        form->Button1Click();
        form->Timer1Timer();
        // The new offset comes from the first sample at 200: 200 + 5 % of 100.
        QCOMPARE(form->HeaterOffset, 205.0);
    }
};

QTEST_MAIN(StatusTest)
#include "status_test.moc"
