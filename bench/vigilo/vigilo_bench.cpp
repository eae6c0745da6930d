// Benchmark of the monitor window on the simulated spectrometer, all ten traces logged over the
// widest window (360 minutes):
//  - one timer tick with ten full traces of 21700 points, against a tick of the same run while
//    the traces were still nearly empty; measured for the tick alone and for the tick with the
//    chart brought up to date and repainted;
//  - the process's resident memory after a six-hour run (21600 ticks, run without waiting)
//    against its memory once the window was up, after the first minute and at three hours;
//  - the first chart update after Start (processor time and memory) with all eight channels
//    logged, against the same with one channel: the axes take their first range then.
#include "vigilo/tform1.h"
#include "zyrsystem/zyrsystem_simulator.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Memory sizes in kilobytes are far below 2^53, so each converts exactly.
double Ratio(long kilobytes, long baseKilobytes)
{
    return static_cast<double>(kilobytes) / static_cast<double>(baseKilobytes);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct TickCost {
    double tickMicroseconds;     // Timer1Timer alone
    double redrawnMicroseconds;  // Timer1Timer, chart update and repaint
};

// The median cost of `count` ticks.
TickCost MeasureTicks(vigilo::TForm1 &form, int count)
{
    std::vector<double> ticks, redrawn;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        form.Timer1Timer();
        const auto ticked = Clock::now();
        QCoreApplication::processEvents();
        form.Chart1->viewport()->repaint();
        const auto painted = Clock::now();
        ticks.push_back(std::chrono::duration<double, std::micro>(ticked - start).count());
        redrawn.push_back(std::chrono::duration<double, std::micro>(painted - start).count());
    }
    return {Median(ticks), Median(redrawn)};
}

double ProcessorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct FirstUpdate {
    double processorMilliseconds;  // median
    long addedKilobytes;           // largest growth of the resident memory
};

// The first chart update after Start, with the first `channels` ADC channels logged: each turn a
// new window, shown and laid out, one tick, then the chart brought up to date and repainted.
FirstUpdate MeasureFirstUpdate(const QString &settings, int channels, int turns)
{
    std::vector<double> times;
    long added = 0;
    for (int turn = 0; turn < turns; ++turn) {
        ZyrSimulatorReset(ZYR_SIMULATOR_DEFAULT_SEED);
        vigilo::TForm1 form(settings);
        form.Timer1->stop();
        for (int k = 0; k < 8; ++k) form.ADCCheckBoxes[k]->setChecked(k < channels);
        form.show();
        QCoreApplication::processEvents();
        form.Button1Click();
        form.Timer1Timer();
        const long before = ResidentKilobytes();
        const double start = ProcessorMilliseconds();
        QCoreApplication::processEvents();
        form.Chart1->viewport()->repaint();
        times.push_back(ProcessorMilliseconds() - start);
        added = std::max(added, ResidentKilobytes() - before);
    }
    return {Median(times), added};
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ZyrSimulatorReset(ZYR_SIMULATOR_DEFAULT_SEED);

    vigilo::TForm1 form(dir.filePath("Vigilo.ini"));
    form.Timer1->stop();  // the benchmark delivers the ticks
    for (QCheckBox *box : form.ADCCheckBoxes) box->setChecked(true);
    form.CheckBox9->setChecked(true);
    form.CheckBox10->setChecked(true);
    form.SpinEdit1->setValue(360);
    form.show();
    QCoreApplication::processEvents();
    const long startKilobytes = ResidentKilobytes();

    form.Button1Click();
    const TickCost empty = MeasureTicks(form, 21);
    while (form.TickCount < 60) form.Timer1Timer();
    QCoreApplication::processEvents();
    const long oneMinuteKilobytes = ResidentKilobytes();

    // The rest of six hours, without waiting; the chart catches up once a simulated minute.
    const int sixHours = 6 * 3600;
    long threeHoursKilobytes = 0;
    const auto runStart = Clock::now();
    for (int tick = form.TickCount + 1; tick <= sixHours; ++tick) {
        form.Timer1Timer();
        if (tick % 60 == 0) QCoreApplication::processEvents();
        if (tick == sixHours / 2) threeHoursKilobytes = ResidentKilobytes();
    }
    QCoreApplication::processEvents();
    const double runSeconds = std::chrono::duration<double>(Clock::now() - runStart).count();
    const long sixHoursKilobytes = ResidentKilobytes();

    // Fill the traces to their cap of 21700 points, then measure full ticks.
    while (form.Traces[0]->Count() < vigilo::TForm1::MaxTracePoints) form.Timer1Timer();
    const TickCost full = MeasureTicks(form, 21);
    for (const auto &trace : form.Traces)
        if (trace->Count() != vigilo::TForm1::MaxTracePoints) {
            std::fprintf(stderr, "trace %s holds %d points\n", qPrintable(trace->Name()), trace->Count());
            return 1;
        }

    // New windows for the first update, after the memory of the long run has been taken.
    const FirstUpdate oneChannel = MeasureFirstUpdate(dir.filePath("First.ini"), 1, 5);
    const FirstUpdate eightChannels = MeasureFirstUpdate(dir.filePath("First.ini"), 8, 5);

    std::printf("Vigilo, 10 traces over a 360-minute window, simulated spectrometer\n");
    std::printf("  tick alone, nearly empty traces:         %10.1f us\n", empty.tickMicroseconds);
    std::printf("  tick alone, 10 x 21700 points:           %10.1f us   ratio %.2f\n", full.tickMicroseconds,
                full.tickMicroseconds / empty.tickMicroseconds);
    std::printf("  tick + chart redraw, nearly empty:       %10.1f us\n", empty.redrawnMicroseconds);
    std::printf("  tick + chart redraw, 10 x 21700 points:  %10.1f us   ratio %.2f\n",
                full.redrawnMicroseconds, full.redrawnMicroseconds / empty.redrawnMicroseconds);
    std::printf("  share of the one-second cycle, full:     %10.2f %%\n", full.redrawnMicroseconds / 1e4);
    std::printf("  six hours of ticks run in:               %10.1f s\n", runSeconds);
    std::printf("  memory at start-up:                      %10ld kB\n", startKilobytes);
    std::printf("  memory after 1 minute:                   %10ld kB   ratio %.2f\n", oneMinuteKilobytes,
                Ratio(oneMinuteKilobytes, startKilobytes));
    std::printf("  memory after 3 hours:                    %10ld kB   ratio %.2f\n", threeHoursKilobytes,
                Ratio(threeHoursKilobytes, startKilobytes));
    std::printf("  memory after 6 hours:                    %10ld kB   ratio %.2f (to 3 hours %.2f)\n",
                sixHoursKilobytes, Ratio(sixHoursKilobytes, startKilobytes),
                Ratio(sixHoursKilobytes, threeHoursKilobytes));
    std::printf("  first chart update, 1 channel:           %10.1f ms   memory +%ld kB\n",
                oneChannel.processorMilliseconds, oneChannel.addedKilobytes);
    std::printf("  first chart update, 8 channels:          %10.1f ms   memory +%ld kB   ratio %.2f\n",
                eightChannels.processorMilliseconds, eightChannels.addedKilobytes,
                eightChannels.processorMilliseconds / oneChannel.processorMilliseconds);
    std::printf("BENCH\tVigilo\ttick, 10 x 21700 points\t%.1f\t%.1f\tus\t%.2f\ttick, nearly empty traces\n",
                full.tickMicroseconds, empty.tickMicroseconds,
                full.tickMicroseconds / empty.tickMicroseconds);
    std::printf("BENCH\tVigilo\ttick + redraw, 10 x 21700 points\t%.1f\t%.1f\tus\t%.2f\ttick + redraw, "
                "nearly empty\n",
                full.redrawnMicroseconds, empty.redrawnMicroseconds,
                full.redrawnMicroseconds / empty.redrawnMicroseconds);
    std::printf("BENCH\tVigilo\tmemory after 6 hours\t%ld\t%ld\tkB\t%.2f\tmemory at start-up\n",
                sixHoursKilobytes, startKilobytes, Ratio(sixHoursKilobytes, startKilobytes));
    std::printf("BENCH\tVigilo\tmemory after 6 hours\t%ld\t%ld\tkB\t%.2f\tmemory after 3 hours\n",
                sixHoursKilobytes, threeHoursKilobytes, Ratio(sixHoursKilobytes, threeHoursKilobytes));
    std::printf("BENCH\tVigilo\tfirst chart update, 8 channels\t%.1f\t%.1f\tms\t%.2f\tfirst chart update, 1 "
                "channel\n",
                eightChannels.processorMilliseconds, oneChannel.processorMilliseconds,
                eightChannels.processorMilliseconds / oneChannel.processorMilliseconds);
    return 0;
}
