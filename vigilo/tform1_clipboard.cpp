// Copying the logged values of the monitor window to the clipboard as text, one line a sample.
#include "vigilo/tform1.h"

#include "number_format.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QSpinBox>

#include <algorithm>

namespace vigilo {

QString TForm1::ClipboardText(int first) const
{
    // Only the traces of the run take part: those holding as many points as the longest one.
    int count = 0;
    for (const auto &trace : Traces) count = std::max(count, trace->Count());

    const std::string decimalPoint = QLocale().decimalPoint().toStdString();
    std::string text;
    for (int i = std::max(first, 0); i < count; ++i) {
        for (const auto &trace : Traces) {
            if (trace->Count() != count) continue;
            text += FormatGeneral(trace->Point(i).y(), decimalPoint);
            text += ' ';
        }
        text += "\r\n";
    }
    return QString::fromStdString(text);
}

void TForm1::Button2Click()
{
    QApplication::clipboard()->setText(ClipboardText(0));
}

void TForm1::Button3Click()
{
    int count = 0;
    for (const auto &trace : Traces) count = std::max(count, trace->Count());
    const int samplesPerMinute = 60;  // one sample a second while logging
    const int first = std::max(0, count - samplesPerMinute * SpinEdit1->value());
    QApplication::clipboard()->setText(ClipboardText(first));
}

}  // namespace vigilo
