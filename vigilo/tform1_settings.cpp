// The monitor window's settings file beside the program: window place and size, chart range and
// channel selection are restored at start and saved at the end; the status labels and texts and
// the channel captions may be renamed in it. Everything else in the file is left as it is.
#include "tform1.h"

#include "ini_file.h"
#include "settings_values.h"
#include "window_geometry.h"

#include <QCheckBox>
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

// A place and size for the window that its screens can show (a size no screen holds would only
// make the window unusable, and be saved again).
QRect Showable(const QWidget &window, int left, int top, int width, int height)
{
    const QScreen *screen = window.screen();
    return ShowableGeometry(left, top, width, height, window.minimumSize(),
                            screen ? screen->availableVirtualGeometry() : QRect());
}

}  // namespace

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
    const QRect geometry = Showable(*this, left, top, width, height);
    move(geometry.topLeft());
    resize(geometry.size());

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

    const QRect geometry = Showable(*this, x(), y(), width(), height());
    writeInteger("Layout", "Left", geometry.left());
    writeInteger("Layout", "Top", geometry.top());
    writeInteger("Layout", "Width", geometry.width());
    writeInteger("Layout", "Height", geometry.height());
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
