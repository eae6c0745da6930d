// The status read-out of the monitor window (RF amplifier, fault, DC power, mismatch, heater,
// magnet temperature) and the vertical scaling of the traces.
#include "vigilo/tform1.h"

#include "number_format.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>

namespace vigilo {

namespace {
constexpr uint8_t kStatusCommand = 2;
constexpr int kStatusReplyLength = 30;
constexpr int kStatusByte = 9;
constexpr int kMagnetHighByte = 15;
constexpr int kMagnetLowByte = 16;
constexpr int kHeaterByte = 20;
constexpr uint8_t kHeaterMask = 0x40;
constexpr int kAxisUpdateSamples = 60;  // the vertical range follows the data once a minute
}  // namespace

void TForm1::CheckRFAmp()
{
    // The reply starts cleared each second, so a library that answers nothing shows zeros
    // rather than last second's state.
    const uint8_t command = kStatusCommand;
    uint8_t reply[kStatusReplyLength] = {};
    link_.ZyrTransaction(&command, 1, reply, kStatusReplyLength);

    for (int bit : {3, 4, 5, 2}) {
        const TStatusText &status = StatusTexts[static_cast<size_t>(bit - 2)];
        const bool set = (reply[kStatusByte] >> bit) & 1;
        status.Box->setText(" " + (set ? status.OnText : status.OffText));
    }

    if (reply[kHeaterByte] & kHeaterMask) {
        HeaterOn = 1;
        StaticText10->setText("ON");
    } else {
        HeaterOn = 0;
        StaticText10->setText("OFF");
    }

    MagnetTemp = (reply[kMagnetHighByte] * 256 + reply[kMagnetLowByte]) / 128.0;
    const std::string decimalPoint = QLocale().decimalPoint().toStdString();
    StaticText11->setText(QString::fromStdString(FormatFixed2(MagnetTemp, decimalPoint)));
}

void TForm1::CalculateADCRange()
{
    double min = 1023, max = 0;
    for (int k = 0; k < 8; ++k) {
        if (!ADCCheckBoxes[k]->isChecked()) continue;
        const double v = ADCValues[k];
        if (v < min) min = v;
        if (v > max) max = v;
    }
    double span = max - min;
    if (span < 100) span = 100;
    ADCSpan = span;
    ADCMin = min;

    AxisCountdown = AxisCountdown - 1;
    if (AxisCountdown > 0) return;
    AxisCountdown = kAxisUpdateSamples;
    TLinearAxisTransform &transform = ChartAxisTransformations1LinearAxisTransform1;
    transform.SetScale(RoundHalfEven(span / 2));
    // The magnet temperature at this update is drawn three scale units above the chart's zero;
    // one degree spans half the ADC span.
    transform.Offset = (3 - RoundHalfEven(MagnetTemp)) * transform.Scale;
    // A span widened to 100 counts reaches upwards from the lowest channel, so that the heater
    // step (5 % and 25 % of the span above it) stays inside the range; otherwise min + span is
    // the highest channel.
    Axis0Range.Min = min - 0.1 * span;
    Axis0Range.Max = min + span + 0.1 * span;
    ScheduleChartUpdate();
}

void TForm1::CalculateHeaterFactor()
{
    // The heater step is drawn at 5 % of the span above the lowest channel while off, 25 % while on.
    HeaterFactor = ADCSpan * 0.2;
    HeaterOffset = ADCSpan * 0.05 + ADCMin;
}

}  // namespace vigilo
