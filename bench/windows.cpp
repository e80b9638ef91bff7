// The channel data window under load. Prints figures only:
//  1. one UpdateGrid (the call alone, and with the repaint it causes), median
//     over 1,000 refreshes with the window shown;
//  2. the window thread's CPU while the red level changes 50 times a second
//     with the channel data window shown.
// Sends packets: run inside scripts/isolated-net.

#include "app/MainForm.h"
#include "platform/Actions.h"
#include "platform/VSlider.h"
#include "ui/UniverseData.h"

#include "BenchSupport.h"
#include "MainWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Micros(TClock::duration D) {
    return std::chrono::duration<double, std::micro>(D).count();
}

void UpdateGridCost(TfmMain& Form) {
    constexpr int Refreshes = 1000;
    std::vector<double> Call;
    std::vector<double> WithPaint;
    Call.reserve(Refreshes);
    WithPaint.reserve(Refreshes);
    const TDisplayFormat Formats[] = {dfDecimal, dfHex, dfPercent};
    for (int i = 0; i < Refreshes; ++i) {
        {
            const auto Lock = Form.SACNSender->LockLevels();
            for (int Slot = 1; Slot <= 512; ++Slot)
                Form.SACNSender->fLevels[std::size_t(Slot)] = uint8_t(Slot + i);
        }
        Form.DisplayFormat = Formats[(i / 100) % 3];
        const auto T0 = TClock::now();
        fmUniverseData->UpdateGrid();
        const auto T1 = TClock::now();
        QCoreApplication::processEvents(); // the repaint of the visible cells
        const auto T2 = TClock::now();
        Call.push_back(Micros(T1 - T0));
        WithPaint.push_back(Micros(T2 - T0));
    }
    std::printf("UpdateGrid, channel data window shown (%s), %d refreshes:\n",
                qPrintable(QGuiApplication::platformName()), Refreshes);
    std::printf("  call alone:        median %.1f us\n", Median(Call));
    std::printf("  call with repaint: median %.1f us\n", Median(WithPaint));
}

void LevelChangeCpu(TfmMain& Form, int Seconds) {
    int Changes = 0;
    QTimer Mover;
    Mover.setTimerType(Qt::PreciseTimer);
    Mover.setInterval(20);
    QObject::connect(&Mover, &QTimer::timeout, &Form, [&] {
        ++Changes;
        Form.slRed->SetPosition((Form.slRed->Position() + 37) % 256);
    });

    const double Thread0 = ThreadCpuMs();
    const double Process0 = ProcessCpuMs();
    const auto Wall0 = TClock::now();
    Mover.start();
    QTimer::singleShot(Seconds * 1000, Qt::PreciseTimer, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    Mover.stop();
    const double Wall = std::chrono::duration<double, std::milli>(TClock::now() - Wall0).count();
    const double Thread = ThreadCpuMs() - Thread0;
    const double Process = ProcessCpuMs() - Process0;

    std::printf("red level changing at 20 ms over channels %d..%d, channel data window shown:\n",
                Form.StartChannel, Form.EndChannel);
    std::printf("  %d changes in %.0f ms; last frame label \"%s\"\n", Changes, Wall,
                qPrintable(Form.laSeqNo->text()));
    std::printf("  window thread CPU %.0f ms = %.1f %% of one core\n", Thread,
                100.0 * Thread / Wall);
    std::printf("  whole process CPU %.0f ms = %.1f %% of one core\n", Process,
                100.0 * Process / Wall);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication Application(argc, argv);
    if (!BenchNetworkIsolated())
        return 1;
    const TMainWindowFixture Window;
    TfmMain& Form = Window.Form();
    Form.actUniverseData->Execute();
    QCoreApplication::processEvents();
    if (!fmUniverseData->isVisible()) {
        std::fprintf(stderr, "the channel data window did not show\n");
        return 1;
    }
    UpdateGridCost(Form);
    LevelChangeCpu(Form, 10);
    Form.close();
    return 0;
}
