// Vigilo, the spectrometer's ADC monitor: one window, "ADC Log", that polls the hardware once a
// second. Options for demonstrations and screenshots:
//   --start              press Start once the window is shown
//   --fast-forward N     then run N one-second cycles at once (N seconds of simulated logging)
//   --grab FILE          save a picture of the window to FILE (PNG) and quit ...
//   --grab-after S       ... S seconds after start (default 3)
//   --version            print the suite's version and quit (alone, also without a display)
#include "vigilo/tform1.h"

#include "tessora/version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // Answered before the window system is reached, so that it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return tessora_print_version(argv[0]);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vigilo");
    QApplication::setStyle("Fusion");

    QCommandLineParser parser;
    parser.setApplicationDescription("Monitor of the spectrometer's ADC channels and status.");
    parser.addHelpOption();
    const QCommandLineOption start("start", "Start logging once the window is shown.");
    const QCommandLineOption fastForward("fast-forward", "Run N one-second cycles at once after --start.",
                                         "N");
    const QCommandLineOption grab("grab", "Save a picture of the window to FILE and quit.", "FILE");
    const QCommandLineOption grabAfter("grab-after", "Seconds before --grab takes the picture (default 3).",
                                       "S", "3");
    const QCommandLineOption version("version", "Print the suite's version and quit.");
    parser.addOptions({start, fastForward, grab, grabAfter, version});
    parser.process(app);
    if (parser.isSet(version)) return tessora_print_version(argv[0]);

    bool ok = true;
    const int cycles = parser.isSet(fastForward) ? parser.value(fastForward).toInt(&ok) : 0;
    if (!ok || cycles < 0) {
        std::fprintf(stderr, "Vigilo: --fast-forward needs a count of cycles, not \"%s\"\n",
                     qPrintable(parser.value(fastForward)));
        return 2;
    }
    const double grabSeconds = parser.value(grabAfter).toDouble(&ok);
    if (!ok || grabSeconds < 0) {
        std::fprintf(stderr, "Vigilo: --grab-after needs seconds, not \"%s\"\n",
                     qPrintable(parser.value(grabAfter)));
        return 2;
    }

    vigilo::TForm1 Form1;
    Form1.show();

    if (parser.isSet(start)) {
        Form1.Button1Click();
        for (int i = 0; i < cycles; ++i) Form1.Timer1Timer();
    }

    int status = 0;
    if (parser.isSet(grab)) {
        const QString file = parser.value(grab);
        QTimer::singleShot(static_cast<int>(grabSeconds * 1000), &Form1, [&] {
            Form1.UpdateChart();
            if (!Form1.grab().save(file, "PNG")) {
                std::fprintf(stderr, "Vigilo: cannot save the picture to %s\n", qPrintable(file));
                status = 1;
            }
            QApplication::quit();
        });
    }
    const int result = app.exec();
    // Closing the window saves the settings; settings that could not be saved fail the run.
    Form1.FormDestroy();
    if (status == 0 && !Form1.SettingsSaved()) status = 1;
    return status != 0 ? status : result;
}
