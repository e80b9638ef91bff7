// The timing window's cost to the window thread. Prints figures only:
//  1. the window thread's CPU with 12 universes repeating every 30 ms, first
//     with the timing window hidden (the floor: the main window and its
//     status bar figures alone), then shown, over the same time;
//  2. one refresh of the window (frame log read, spread, plot repainted) with
//     a full 30 s log, as a ratio to a repaint of the plot alone.
// Sends packets: run inside scripts/isolated-net.

#include "output/OutputEngine.h"
#include "platform/Actions.h"
#include "platform/SpinEdit.h"
#include "ui/MainForm.h"
#include "ui/TimingWindow.h"

#include "BenchSupport.h"
#include "MainWindowFixture.h"
#include "PaintCounter.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

void RunFor(int Ms) {
    QEventLoop Loop;
    QTimer::singleShot(Ms, Qt::PreciseTimer, &Loop, &QEventLoop::quit);
    Loop.exec();
}

struct TCpu {
    double ThreadMs = 0;
    double WallMs = 0;
    int Paints = 0;
    double Percent() const { return 100.0 * ThreadMs / WallMs; }
};

TCpu WindowThreadCpu(int Seconds) {
    TPaintCounter Paints(fmTiming->Plot);
    const double Thread0 = ThreadCpuMs();
    const auto Wall0 = TClock::now();
    RunFor(Seconds * 1000);
    TCpu Result;
    Result.ThreadMs = ThreadCpuMs() - Thread0;
    Result.WallMs = std::chrono::duration<double, std::milli>(TClock::now() - Wall0).count();
    Result.Paints = Paints.Paints;
    return Result;
}

double Micros(TClock::duration D) {
    return std::chrono::duration<double, std::micro>(D).count();
}

} // namespace

int main(int argc, char* argv[]) {
    if (!BenchNetworkIsolated())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    const int Seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 600) : 10;
    const TMainWindowFixture Window;
    TfmMain& Form = Window.Form();
    TSacnReceiver Receiver;
    SendToLoopback(Form, Receiver.Port());
    Form.edEndUniverse->SetValue(12);
    Form.edFrameDelay->SetValue(30);
    Form.actActive->Execute();
    // The log fills to its 30 s, as it stands after a while of running.
    RunFor(30500);
    const std::size_t Frames = Form.Engine->FrameLog().size();

    const double Load = LoadAverage();
    const TCpu Floor = WindowThreadCpu(Seconds);
    Form.actTiming->Execute();
    QCoreApplication::processEvents();
    if (!fmTiming->isVisible()) {
        std::fprintf(stderr, "the timing window did not show\n");
        return 1;
    }
    const TCpu Shown = WindowThreadCpu(Seconds);

    // One refresh, and the plot's repaint alone, with the full log.
    std::vector<double> Refresh;
    std::vector<double> Repaint;
    for (int i = 0; i < 200; ++i) {
        const auto T0 = TClock::now();
        fmTiming->Refresh();
        QCoreApplication::processEvents();
        const auto T1 = TClock::now();
        fmTiming->Plot->update();
        QCoreApplication::processEvents();
        const auto T2 = TClock::now();
        Refresh.push_back(Micros(T1 - T0));
        Repaint.push_back(Micros(T2 - T1));
    }

    std::printf("timing window, 12 universes repeating every 30 ms (%s), %zu frames in the "
                "30 s log, load average %.2f:\n",
                qPrintable(QGuiApplication::platformName()), Frames, Load);
    std::printf("  floor, window hidden: window thread CPU %.0f ms in %.0f ms = %.2f %% of one "
                "core\n",
                Floor.ThreadMs, Floor.WallMs, Floor.Percent());
    std::printf("  window shown:         window thread CPU %.0f ms in %.0f ms = %.2f %% of one "
                "core (%s floor, %+.2f %% of a core); plot painted %.1f times a second\n",
                Shown.ThreadMs, Shown.WallMs, Shown.Percent(),
                Ratio(Shown.Percent(), Floor.Percent()).c_str(), Shown.Percent() - Floor.Percent(),
                Shown.Paints * 1000.0 / Shown.WallMs);
    std::printf("  one refresh with its repaint: median %.0f us = %s the plot's repaint alone "
                "(median %.0f us)\n",
                Median(Refresh), Ratio(Median(Refresh), Median(Repaint)).c_str(), Median(Repaint));
    Form.close();
    return 0;
}
