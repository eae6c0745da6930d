// The monitor window's settings file beside the program: window place and size, chart range and
// channel selection are restored at start and saved at the end; the status labels and texts and
// the channel captions may be renamed in it. Everything else in the file is left as it is.
#include "vigilo/tform1.h"

#include "vigilo/ini_file.h"
#include "vigilo/settings_values.h"
#include "window_geometry.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>

#include <cstdio>
#include <optional>

namespace vigilo {

namespace {

QString ReadString(const IniFile &ini, const std::string &section, const std::string &key)
{
    return QString::fromStdString(ini.Value(section, key).value_or(""));
}

}  // namespace

QMargins TForm1::FrameMargins() const
{
    const QRect frame = frameGeometry(), inner = geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

// A place and size for the window that its screens can show, frame and all (a size no screen
// holds would only make the window unusable, and be saved again).
QRect TForm1::ShowableOnScreens(int left, int top, int width, int height) const
{
    const QScreen *shown = screen();
    return ShowableGeometry(left, top, width, height, minimumSize(),
                            shown ? shown->availableVirtualGeometry() : QRect(), FrameMargins());
}

QRect TForm1::ShowableOnScreens(const QRect &placed) const
{
    return ShowableOnScreens(placed.x(), placed.y(), placed.width(), placed.height());
}

// The restored place and size are brought within the screens before the window has a frame. The
// window manager frames the window after it is shown; once its frame is known (or the window is
// activated without one), the window is placed again at its restored place and size with the frame
// counted, so that a title bar does not push the bottom row of controls off the screen. This
// happens once, in the normal state: a window restored maximised gets its restored place and size
// when it is first shown normal, whatever the window manager remembers of it. Afterwards the
// window goes where the user moves it.
void TForm1::PlaceWithinScreens(bool activated)
{
    if (!isVisible() || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    if (FrameMargins().isNull() && !activated) return;
    placementPending_ = false;
    const QRect placed = ShowableOnScreens(restoredMaximised_ ? normalPlace_ : QRect(pos(), size()));
    if (placed == QRect(pos(), size())) return;
    move(placed.topLeft());
    resize(placed.size());
}

bool TForm1::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::WindowStateChange:
        if (placementPending_) PlaceWithinScreens(event->type() == QEvent::WindowActivate);
        // The place to restore when the window leaves the maximised state, as the window system
        // reports it in the normal state (after the first placement, which may restore it).
        if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            normalPlace_ = QRect(pos(), size());
        break;
    default: break;
    }
    return handled;
}

bool TForm1::SplitStatusEntry(const QString &text, QString &label, QString &offText, QString &onText)
{
    if (text.size() <= 4) return false;
    const qsizetype p1 = text.indexOf('|');
    if (p1 < 0) return false;
    const qsizetype p2 = text.indexOf('|', p1 + 1);
    if (p2 < 0) return false;
    label = text.left(p1);
    offText = text.mid(p1 + 1, p2 - p1 - 1);
    onText = text.mid(p2 + 1, 1024);
    return true;
}

void TForm1::LoadSettings()
{
    const IniFile ini = IniFile::Load(settingsPath_.toStdString());

    const int left = ReadInteger(ini, "Layout", "Left", 600);
    const int top = ReadInteger(ini, "Layout", "Top", 100);
    const int height = ReadInteger(ini, "Layout", "Height", 400);
    const int width = ReadInteger(ini, "Layout", "Width", 500);
    // A saved size may be any int: it is brought within the screens before it makes a rectangle.
    const QRect geometry = ShowableOnScreens(left, top, width, height);
    move(geometry.topLeft());
    resize(geometry.size());
    normalPlace_ = geometry;
    placementPending_ = true;
    // Restored at its normal place and size, then maximised when it is shown (older files have
    // no "Maximized" key: not maximised).
    restoredMaximised_ = ReadBool(ini, "Layout", "Maximized", false);
    if (restoredMaximised_) setWindowState(windowState() | Qt::WindowMaximized);

    SpinEdit1->setValue(ReadInteger(ini, "Options", "Time", 5));  // held to 2 .. 360

    for (int k = 0; k < 8; ++k)
        ADCCheckBoxes[k]->setChecked(ReadBool(ini, "Options", "ADC" + std::to_string(k + 1), false));
    CheckBox9->setChecked(ReadBool(ini, "Options", "Heater", false));
    CheckBox10->setChecked(ReadBool(ini, "Options", "Magnet", false));

    // Keys "2" .. "5" are the status bits: label|off-text|on-text.
    for (int bit : {2, 3, 4, 5}) {
        QString label, offText, onText;
        if (!SplitStatusEntry(ReadString(ini, "PORTC", std::to_string(bit)), label, offText, onText))
            continue;
        TStatusText &status = StatusTexts[static_cast<size_t>(bit - 2)];
        status.Label->setText(label);
        status.OffText = offText;
        status.OnText = onText;
    }

    for (int k = 0; k < 8; ++k) {
        const QString caption = ReadString(ini, "ADC", std::to_string(k));
        if (!caption.isEmpty()) ADCCheckBoxes[k]->setText(caption);
    }
}

void TForm1::SaveSettings()
{
    const std::string path = settingsPath_.toStdString();
    IniFile ini = IniFile::Load(path);
    const auto writeInteger = [&ini](const char *section, const std::string &key, int value) {
        ini.SetValue(section, key, std::to_string(value));
    };
    const auto writeBool = [&ini](const char *section, const std::string &key, bool value) {
        ini.SetValue(section, key, value ? "1" : "0");
    };

    // A maximised (or full-screen, or minimised) window keeps the place and size it had in the
    // normal state, and says whether it was maximised. The key is written only for a maximised
    // window, or to a file that has it: a file saved from a normal window stays as it was.
    const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect geometry = ShowableOnScreens(normal ? QRect(pos(), size()) : normalPlace_);
    writeInteger("Layout", "Left", geometry.left());
    writeInteger("Layout", "Top", geometry.top());
    writeInteger("Layout", "Width", geometry.width());
    writeInteger("Layout", "Height", geometry.height());
    const bool maximised = windowState() & Qt::WindowMaximized;
    if (maximised || ini.Value("Layout", "Maximized")) writeBool("Layout", "Maximized", maximised);
    writeInteger("Options", "Time", SpinEdit1->value());
    for (int k = 0; k < 8; ++k)
        writeBool("Options", "ADC" + std::to_string(k + 1), ADCCheckBoxes[k]->isChecked());
    writeBool("Options", "Heater", CheckBox9->isChecked());
    writeBool("Options", "Magnet", CheckBox10->isChecked());

    std::string error;
    settingsSaved_ = ini.Save(path, &error);
    if (!settingsSaved_)
        std::fprintf(stderr, "Vigilo: settings not saved to %s: %s\n", path.c_str(), error.c_str());
}

}  // namespace vigilo
