// The monitor window "ADC Log": polls the spectrometer's status every second and, while logging,
// plots the checked ADC channels, the heater state and the magnet temperature against time.
//
// The window's parts live in their own files: tform1.cpp (controls, start/stop, the one-second
// cycle and the time window), tform1_status.cpp (status read-out and vertical scaling),
// tform1_chart.cpp (showing the traces and axes), tform1_clipboard.cpp (copying the logged
// values) and tform1_settings.cpp (the settings file beside the program).
#ifndef VIGILO_TFORM1_H
#define VIGILO_TFORM1_H

#include "vigilo/anchored_layout.h"
#include "vigilo/hardware_link.h"
#include "vigilo/trace_series.h"

#include <QMargins>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QChart;
class QChartView;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QValueAxis;

namespace vigilo {

// A linear axis transform: a value v is drawn at v * Scale + Offset on the chart.
struct TLinearAxisTransform {
    bool Enabled = true;
    double Scale = 1.0;
    double Offset = 0.0;
    // A scale of 0 would collapse the axis; the transform takes 1 instead.
    void SetScale(double scale) { Scale = scale == 0.0 ? 1.0 : scale; }
};

// The vertical range of the chart's left axis.
struct TAxisRange {
    double Min = 0.0;
    double Max = 1.0;
    bool UseMin = true;
    bool UseMax = true;
};

// The chart's fixed horizontal extent, in minutes.
struct TChartExtent {
    double XMin = 0.0;
    double XMax = 2.0;
    bool UseXMin = true;
    bool UseXMax = true;
};

// One status bit of the panel: its label, the bordered box showing its state, and the texts.
struct TStatusText {
    int Bit;
    QLabel *Label;
    QLabel *Box;
    QString OffText;
    QString OnText;
};

class TForm1 : public QWidget {
public:
    static constexpr int MaxTracePoints = 21700;
    static constexpr int TraceCount = 10;
    static constexpr int HeaterTrace = 8;  // Traces[0..7] are ADC1..ADC8
    static constexpr int MagnetTrace = 9;

    // settingsPath: the settings file; link: the hardware-access library's entries.
    explicit TForm1(const QString &settingsPath = DefaultSettingsPath(), ZyrLink link = ZyrLink::Library(),
                    QWidget *parent = nullptr);
    ~TForm1() override;

    // The program's own path with the extension ".ini".
    static QString DefaultSettingsPath();

    // Event handlers. FormDestroy runs once: from the program's end, or else from the destructor.
    void FormCreate();
    void FormDestroy();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Timer1Timer();
    void SpinEdit1Change();

    // The one-second cycle and the time window.
    void GetADCValues();
    void DisplayLog();
    void CalcXLimits();
    void AddPoint(TraceSeries &trace, double x, double y);

    // Status read-out and vertical scaling.
    void CheckRFAmp();
    void CalculateADCRange();
    void CalculateHeaterFactor();

    // Clipboard export: the text of the samples from index first on.
    QString ClipboardText(int first) const;

    // Settings file. SaveSettings reports a failure on standard error; SettingsSaved tells
    // whether the last save succeeded (true before any save).
    void LoadSettings();
    void SaveSettings();
    bool SettingsSaved() const { return settingsSaved_; }
    static bool SplitStatusEntry(const QString &text, QString &label, QString &offText, QString &onText);

    // Brings the chart's axes and lines up to date with the traces; runs from the event loop
    // after each change, so a burst of changes redraws once.
    void UpdateChart();

    // Controls.
    QFrame *Panel1;
    QChartView *Chart1;
    QPushButton *Button1, *Button2, *Button3;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8,
        *CheckBox9, *CheckBox10;
    std::array<QFrame *, 8> ChannelSwatches;  // Panel2 .. Panel9
    QLabel *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5, *StaticText6, *StaticText7,
        *StaticText8, *StaticText9, *StaticText10, *StaticText11;
    QSpinBox *SpinEdit1;
    QTimer *Timer1;
    std::array<QCheckBox *, 8> ADCCheckBoxes;  // CheckBox1 .. CheckBox8

    // The chart's parts: axis 0 (left), 1 (bottom, minutes), 2 (right, magnet temperature).
    QChart *Chart;
    QValueAxis *Axis0, *Axis1, *Axis2;
    TAxisRange Axis0Range;
    TChartExtent Extent;
    bool Axis2Visible = true;
    TLinearAxisTransform ChartAxisTransformations1LinearAxisTransform1;
    std::array<std::unique_ptr<TraceSeries>, TraceCount> Traces;  // ADC1..ADC8, Heater, Magnet

    // Status bits 2, 3, 4, 5, in this order.
    std::array<TStatusText, 4> StatusTexts;

    // Logging state.
    bool Running = false;
    double LogTime = 0.0;  // minutes since the last Start
    int32_t TickCount = 0;
    std::array<int32_t, 8> ADCValues{};

    // Values of the status read-out and the scaling.
    int HeaterOn = 0;
    double HeaterFactor = 0.0;
    double HeaterOffset = 0.0;
    double MagnetTemp = 0.0;  // degrees
    double ADCSpan = 0.0;
    double ADCMin = 0.0;
    int AxisCountdown = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The width of the window's frame (title bar and borders) on each side; none before the
    // window manager has framed the window.
    QMargins FrameMargins() const;
    // The place and size brought within the screens, with the frame counted.
    QRect ShowableOnScreens(int left, int top, int width, int height) const;
    QRect ShowableOnScreens(const QRect &placed) const;
    // The first placement: see tform1_settings.cpp.
    void PlaceWithinScreens(bool activated);

    void CreateControls();
    void CreateChart();
    void SetCheckBoxesEnabled(bool enabled);
    void ScheduleChartUpdate();

    QString settingsPath_;
    ZyrLink link_;
    AnchoredLayout layout_;
    bool chartUpdatePending_ = false;
    bool destroyed_ = false;  // FormDestroy has run
    bool settingsSaved_ = true;
    // The window's place (of its frame) and size (inside the frame) in the normal state, kept
    // while it is maximised; whether the restored place still awaits the window's frame; and
    // whether the window was restored maximised.
    QRect normalPlace_;
    bool placementPending_ = false;
    bool restoredMaximised_ = false;
};

}  // namespace vigilo

#endif
