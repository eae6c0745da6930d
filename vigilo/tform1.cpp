// The monitor window: its controls and their places, start and stop, the one-second cycle, the
// trace history and the chart's time window.
#include "vigilo/tform1.h"

#include <QChartView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace vigilo {

namespace {

// The window is designed with a client area of 480 x 410 pixels; controls keep their distances
// to the edges they are anchored to as the window is resized.
const QSize kDesignClient(480, 410);
// Panel1's design size is the reference for Chart1's anchors inside it.
const QSize kDesignPanel1(461, 295);
// Anchor sets for the controls below the chart. LB keeps the left and bottom distances, RB the
// right and bottom ones.
constexpr int LB = AnchorLeft | AnchorBottom;
constexpr int RB = AnchorRight | AnchorBottom;

const QColor clRed(255, 0, 0), clLime(0, 255, 0), clAqua(0, 255, 255), clYellow(255, 255, 0),
    clFuchsia(255, 0, 255), clBlue(0, 0, 255), clSkyBlue(166, 202, 240), clWhite(255, 255, 255);
const QColor kHeaterColour(128, 255, 128);  // 8454016
const QColor kMagnetColour(255, 128, 192);  // 12615935
// Channel k's colour is shared by its check box, its swatch and its trace.
const std::array<QColor, 8> kChannelColours = {clRed,     clLime, clAqua,    clYellow,
                                               clFuchsia, clBlue, clSkyBlue, clWhite};

// The colour share of the way from a to b.
QColor Mix(const QColor &a, const QColor &b, double share)
{
    // Each channel rounds to the nearest integer. Mix(red, white, 0.4) gives green and blue 0 +
    // 255 * 0.4 + 0.5 = 102.5, truncated to 102, so the result is (255, 102, 102).
    const auto channel = [share](int from, int to) {
        return static_cast<int>(from + (to - from) * share + 0.5);
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

// A coloured background; check boxes keep their indicator close to the caption, as the narrow
// boxes of the panel need. A check box locked while logging (disabled) keeps its colour, paler,
// and draws its caption and mark in a darker shade of it, as disabled controls look, so that a
// click it ignores shows why.
void SetBackground(QWidget *widget, const QColor &colour)
{
    // Frames (the swatches) only get a background. Check boxes also get the spacing and the
    // disabled colours below.
    if (!widget->inherits("QCheckBox")) {
        widget->setStyleSheet(QString("QFrame { background-color: %1; }").arg(colour.name()));
        return;
    }
    // pale is 40 % of the way from the colour to the palette's window colour, and shade is halfway
    // from pale to black, each channel about half of pale's.
    const QColor pale = Mix(colour, widget->palette().color(QPalette::Window), 0.4);
    const QColor shade = Mix(pale, Qt::black, 0.5);
    // The :disabled rule takes effect while SetCheckBoxesEnabled(false) locks the box during a
    // run, and stops applying when the box is enabled again.
    widget->setStyleSheet(QString("QCheckBox { background-color: %1; spacing: 3px; }"
                                  " QCheckBox:disabled { background-color: %2; color: %3; }")
                              .arg(colour.name(), pale.name(), shade.name()));
}

// A label with a plain one-pixel box, used for the status and temperature read-outs.
QLabel *BorderedText(QWidget *parent, const QString &caption)
{
    auto *label = new QLabel(caption, parent);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    return label;
}

}  // namespace

// The controls are built first and the chart second. FormCreate then runs LoadSettings and
// CalcXLimits, which read controls such as SpinEdit1, so those must already exist.
TForm1::TForm1(const QString &settingsPath, ZyrLink link, QWidget *parent)
    : QWidget(parent), settingsPath_(settingsPath), link_(link)
{
    CreateControls();
    CreateChart();
    FormCreate();
}

// Saves through FormDestroy, whose guard keeps a second call from saving again.
TForm1::~TForm1()
{
    FormDestroy();
}

QString TForm1::DefaultSettingsPath()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // The settings file sits beside the program, with .ini in place of the last suffix: a program
    // Vigilo.exe gives Vigilo.ini in the same folder.
    return program.path() + "/" + program.completeBaseName() + ".ini";
}

void TForm1::CreateControls()
{
    setWindowTitle("ADC Log");
    setMinimumSize(480, 320);
    resize(kDesignClient);
    // Captions are sized for a narrow 8-point face, as on the instrument PC.
    QFont small = font();
    small.setFamilies({"DejaVu Sans Condensed", "Liberation Sans Narrow", "Arial Narrow", "Sans Serif"});
    small.setPixelSize(11);
    setFont(small);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Each control is placed by its design rectangle and anchors, measured against its parent's
    // design size. Chart1 is measured against Panel1's.
    layout_.Add(Panel1, {9, 8, 461, 295}, AnchorAll, kDesignClient);
    Chart1 = new QChartView(Panel1);
    layout_.Add(Chart1, {7, 9, 438, 275}, AnchorAll, kDesignPanel1);

    Button1 = new QPushButton("Start", this);
    layout_.Add(Button1, {8, 311, 68, 25}, LB, kDesignClient);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

    for (int k = 0; k < 8; ++k) {
        auto *box = new QCheckBox(QString("ADC %1").arg(k), this);
        SetBackground(box, kChannelColours[k]);
        // Channels 0-3 form the left column at x 88 and channels 4-7 the right column at 168, 17
        // pixels per row, which puts ADC 7 at (168, 362).
        const int left = k < 4 ? 88 : 168;
        const int top = 311 + 17 * (k % 4);
        layout_.Add(box, {left, top, 50, 17}, LB, kDesignClient);
        ADCCheckBoxes[k] = box;
        auto *swatch = new QFrame(this);
        SetBackground(swatch, kChannelColours[k]);
        // The swatch sits directly right of its box, at left + 50.
        layout_.Add(swatch, {left + 50, top, 19, 17}, LB, kDesignClient);
        ChannelSwatches[k] = swatch;
    }
    // The numbered names are aliases of the same eight boxes.
    CheckBox1 = ADCCheckBoxes[0], CheckBox2 = ADCCheckBoxes[1], CheckBox3 = ADCCheckBoxes[2];
    CheckBox4 = ADCCheckBoxes[3], CheckBox5 = ADCCheckBoxes[4], CheckBox6 = ADCCheckBoxes[5];
    CheckBox7 = ADCCheckBoxes[6], CheckBox8 = ADCCheckBoxes[7];

    StaticText1 = new QLabel("Range ( Minutes ) ", this);
    StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout_.Add(StaticText1, {300, 312, 103, 20}, RB, kDesignClient);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setRange(2, 360);
    SpinEdit1->setValue(5);
    layout_.Add(SpinEdit1, {403, 311, 67, 21}, RB, kDesignClient);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm1::SpinEdit1Change);

    Button3 = new QPushButton("Copy Current", this);
    layout_.Add(Button3, {9, 383, 80, 26}, LB, kDesignClient);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    Button2 = new QPushButton("Copy All", this);
    layout_.Add(Button2, {96, 383, 80, 26}, LB, kDesignClient);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);

    StaticText7 = new QLabel("DC Power", this);
    layout_.Add(StaticText7, {258, 344, 50, 17}, RB, kDesignClient);
    StaticText6 = BorderedText(this, "??");
    layout_.Add(StaticText6, {313, 344, 40, 17}, RB, kDesignClient);
    StaticText9 = new QLabel("Mismatch", this);
    layout_.Add(StaticText9, {258, 367, 50, 17}, RB, kDesignClient);
    StaticText8 = BorderedText(this, "??");
    layout_.Add(StaticText8, {313, 367, 40, 17}, RB, kDesignClient);
    CheckBox9 = new QCheckBox("Heater", this);
    SetBackground(CheckBox9, kHeaterColour);
    layout_.Add(CheckBox9, {255, 390, 53, 17}, RB, kDesignClient);
    StaticText10 = BorderedText(this, "??");
    layout_.Add(StaticText10, {313, 390, 40, 17}, RB, kDesignClient);

    StaticText2 = new QLabel("RF AMP", this);
    layout_.Add(StaticText2, {370, 344, 54, 17}, RB, kDesignClient);
    StaticText3 = BorderedText(this, "  ??");
    layout_.Add(StaticText3, {430, 344, 45, 17}, RB, kDesignClient);
    StaticText5 = new QLabel("Fault", this);
    layout_.Add(StaticText5, {370, 367, 54, 15}, RB, kDesignClient);
    StaticText4 = BorderedText(this, "  ??");
    layout_.Add(StaticText4, {430, 367, 45, 17}, RB, kDesignClient);
    CheckBox10 = new QCheckBox("Magnet", this);
    SetBackground(CheckBox10, kMagnetColour);
    layout_.Add(CheckBox10, {370, 390, 56, 17}, RB, kDesignClient);
    StaticText11 = BorderedText(this, "??");
    layout_.Add(StaticText11, {430, 390, 45, 17}, RB, kDesignClient);

    // Each entry ties a status bit to its caption, its bordered read-out and the texts for clear
    // and set: bit 2 mismatch, 3 RF AMP, 4 fault, 5 DC power.
    StatusTexts = {{
        {2, StaticText9, StaticText8, "NO", "YES"},
        {3, StaticText2, StaticText3, "UP", "DOWN"},
        {4, StaticText5, StaticText4, "NO", "YES"},
        {5, StaticText7, StaticText6, "NO", "YES"},
    }};

    // Trace k is named ADC k+1 and drawn in its channel's colour.
    for (int k = 0; k < 8; ++k)
        Traces[k] = std::make_unique<TraceSeries>(QString("ADC%1").arg(k + 1), kChannelColours[k]);
    Traces[HeaterTrace] = std::make_unique<TraceSeries>("Heater", kHeaterColour);
    Traces[MagnetTrace] = std::make_unique<TraceSeries>("Magnet", kMagnetColour);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    // The timer runs from construction, so the status is polled even before the first Start.
    Timer1->start();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // After the base class handles the event, layout_ places the controls for the new size.
    layout_.Apply();
}

void TForm1::FormCreate()
{
    Running = false;
    LoadSettings();
    // CalcXLimits runs after LoadSettings so that the window uses the range as loaded.
    CalcXLimits();
}

void TForm1::FormDestroy()
{
    // Only the first call saves.
    if (destroyed_) return;
    destroyed_ = true;
    SaveSettings();
}

void TForm1::SetCheckBoxesEnabled(bool enabled)
{
    // Locks or unlocks all ten boxes: the eight channels, the heater and the magnet.
    for (QCheckBox *box : ADCCheckBoxes) box->setEnabled(enabled);
    CheckBox9->setEnabled(enabled);
    CheckBox10->setEnabled(enabled);
}

void TForm1::Button1Click()
{
    // The heater trace is scaled again on the first sample of the next run.
    HeaterOffset = -1.0;
    HeaterFactor = 0.0;
    // Stop keeps TickCount, LogTime, the window and the traces, so the finished run stays on view.
    if (Running) {
        Running = false;
        Button1->setText("Start");
        SetCheckBoxesEnabled(true);
        return;
    }
    Running = true;
    // Start resets the time and clears all traces, including those whose boxes are now unchecked.
    TickCount = 0;
    LogTime = 0.0;
    for (auto &trace : Traces) trace->Clear();
    SetCheckBoxesEnabled(false);
    Button1->setText("Stop");
    // The magnet axis and its transform are set once per run from the magnet box.
    const bool magnet = CheckBox10->isChecked();
    ChartAxisTransformations1LinearAxisTransform1.Enabled = magnet;
    Axis2Visible = magnet;
    ScheduleChartUpdate();
}

void TForm1::Timer1Timer()
{
    // The status is read on every tick, running or not. Samples are taken only while running.
    CheckRFAmp();
    if (Running) {
        TickCount = TickCount + 1;
        // Time in minutes: tick 435 is 7.25.
        LogTime = TickCount / 60.0;
        GetADCValues();
        DisplayLog();
    }
}

void TForm1::SpinEdit1Change()
{
    CalcXLimits();
}

void TForm1::GetADCValues()
{
    // Fills ADCValues, from which DisplayLog takes only the checked channels.
    link_.ZyrSystemADCs(ADCValues.data(), 7);
}

void TForm1::DisplayLog()
{
    // The window moves first, so it ends at the new LogTime when the chart next redraws.
    CalcXLimits();
    for (int k = 0; k < 8; ++k)
        if (ADCCheckBoxes[k]->isChecked()) AddPoint(*Traces[k], LogTime, ADCValues[k]);
    // The range comes from this sample before the heater scale is set, because the first sample of
    // a run derives HeaterFactor and HeaterOffset from it.
    CalculateADCRange();
    if (HeaterOffset < 0) CalculateHeaterFactor();
    if (CheckBox9->isChecked())
        AddPoint(*Traces[HeaterTrace], LogTime, HeaterOn * HeaterFactor + HeaterOffset);
    if (CheckBox10->isChecked()) AddPoint(*Traces[MagnetTrace], LogTime, MagnetTemp);
    ScheduleChartUpdate();
}

void TForm1::CalcXLimits()
{
    const double range = SpinEdit1->value();
    // Range 5 at LogTime 7.25 gives 2.25 .. 7.25. At 3.5 the start would be negative, so the
    // window is pinned to 0 .. 5.
    double xmin = LogTime - range;
    double xmax = LogTime;
    if (xmin < 0) {
        xmin = 0;
        xmax = range;
    }
    Extent.XMin = xmin;
    Extent.XMax = xmax;
    ScheduleChartUpdate();
}

void TForm1::AddPoint(TraceSeries &trace, double x, double y)
{
    trace.Append(x, y);
    // One append past MaxTracePoints drops the oldest point, so the count stays at the cap.
    if (trace.Count() > MaxTracePoints) trace.DeleteFirst();
}

void TForm1::ScheduleChartUpdate()
{
    // Calls made within one cycle, such as those from CalcXLimits and DisplayLog, collapse into a
    // single UpdateChart that runs from the event loop once control returns to it.
    if (chartUpdatePending_) return;
    chartUpdatePending_ = true;
    QTimer::singleShot(0, this, [this] { UpdateChart(); });
}

}  // namespace vigilo
