// The channel data window and the frame-sent notices under load. Prints
// figures only, times beside counts that do not depend on the machine's load:
//  1. one UpdateGrid (the call alone, and with the repaint it causes) for
//     changes of one cell, a chase step, scattered cells, all cells and the
//     display format, each as a ratio to a full repaint of the grid measured
//     in the same run, with the model signals and the cells repainted;
//  2. the window thread's CPU while the red level changes 50 times a second
//     with the channel data window shown;
//  3. frames as fast as the transmission thread goes (a request every
//     millisecond) with the channel data window shown: the window thread's
//     CPU and how often the sequence label and the start-code panel repaint.
// Sends packets: run inside scripts/isolated-net.

#include "output/OutputEngine.h"
#include "platform/Actions.h"
#include "platform/StatusBar.h"
#include "platform/VSlider.h"
#include "ui/MainForm.h"
#include "ui/UniverseData.h"

#include "BenchSupport.h"
#include "MainWindowFixture.h"
#include "WindowCounters.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Micros(TClock::duration D) {
    return std::chrono::duration<double, std::micro>(D).count();
}

void SetLevels(TfmMain& Form, const std::function<void(TDMXArray&)>& Change) {
    TDMXArray Levels = Form.Engine->Levels();
    Change(Levels);
    Form.Engine->SetLevels(Levels);
}

// Runs the window thread's events for Ms milliseconds.
void RunFor(int Ms) {
    QEventLoop Loop;
    QTimer::singleShot(Ms, Qt::PreciseTimer, &Loop, &QEventLoop::quit);
    Loop.exec();
}

struct TGridCase {
    const char* Name;
    // Changes the levels (or the format) before refresh i.
    std::function<void(TfmMain&, int)> Step;
};

void UpdateGridCost(TfmMain& Form) {
    constexpr int Refreshes = 600;
    constexpr int Counted = 50;
    TGridCounter Counter(fmUniverseData->grUniverseData);
    QWidget* Viewport = fmUniverseData->grUniverseData->viewport();

    // The reference: the whole visible grid repainted, nothing changed.
    Counter.CountCells = false;
    std::vector<double> Full;
    for (int i = 0; i < Refreshes; ++i) {
        const auto T0 = TClock::now();
        Viewport->update();
        QCoreApplication::processEvents();
        Full.push_back(Micros(TClock::now() - T0));
    }
    const double FullMedian = Median(Full);
    Counter.CountCells = true;
    Counter.Reset();
    Viewport->update();
    QCoreApplication::processEvents();
    const int VisibleCells = Counter.CellsPainted;

    const TGridCase Cases[] = {
        {"one cell",
         [](TfmMain& F, int i) {
             SetLevels(F, [i](TDMXArray& L) { L[1] = uint8_t(i % 2 ? 255 : 0); });
         }},
        {"chase step, block of 4",
         [](TfmMain& F, int i) {
             SetLevels(F, [i](TDMXArray& L) {
                 for (int Slot = 1; Slot <= 512; ++Slot)
                     L[std::size_t(Slot)] = (Slot - 1) / 4 == i % 128 ? 127 : 0;
             });
         }},
        {"32 scattered cells",
         [](TfmMain& F, int i) {
             SetLevels(F, [i](TDMXArray& L) {
                 for (int k = 0; k < 32; ++k)
                     L[std::size_t(1 + k * 16 + k % 16)] = uint8_t(i + k);
             });
         }},
        {"all 512 cells",
         [](TfmMain& F, int i) {
             SetLevels(F, [i](TDMXArray& L) {
                 for (int Slot = 1; Slot <= 512; ++Slot)
                     L[std::size_t(Slot)] = uint8_t(Slot + i);
             });
         }},
        {"display format", [](TfmMain& F, int i) { F.DisplayFormat = TDisplayFormat(i % 3); }},
    };

    std::printf("UpdateGrid, channel data window shown (%s), load average %.2f:\n",
                qPrintable(QGuiApplication::platformName()), LoadAverage());
    std::printf("  reference, full repaint of the grid (%d cells visible): median %.1f us\n",
                VisibleCells, FullMedian);
    for (const TGridCase& Case : Cases) {
        SetLevels(Form, [](TDMXArray& L) { std::fill(L.begin() + 1, L.end(), uint8_t(0)); });
        Form.DisplayFormat = dfDecimal;
        fmUniverseData->UpdateGrid();
        QCoreApplication::processEvents();

        Counter.CountCells = false;
        std::vector<double> Call;
        std::vector<double> WithPaint;
        for (int i = 0; i < Refreshes; ++i) {
            Case.Step(Form, i);
            const auto T0 = TClock::now();
            fmUniverseData->UpdateGrid();
            const auto T1 = TClock::now();
            QCoreApplication::processEvents(); // the repaint
            const auto T2 = TClock::now();
            Call.push_back(Micros(T1 - T0));
            WithPaint.push_back(Micros(T2 - T0));
        }
        Counter.CountCells = true;
        Counter.Reset();
        for (int i = Refreshes; i < Refreshes + Counted; ++i) {
            Case.Step(Form, i);
            fmUniverseData->UpdateGrid();
            QCoreApplication::processEvents();
        }
        const double WithPaintMedian = Median(WithPaint);
        std::printf("  %-24s call %6.1f us, with repaint %6.1f us = %.2f x full repaint; per "
                    "refresh: %.1f signals naming %.1f cells, %.2f paints covering %.1f cells\n",
                    Case.Name, Median(Call), WithPaintMedian, WithPaintMedian / FullMedian,
                    double(Counter.Ranges) / Counted, double(Counter.RangeCells) / Counted,
                    double(Counter.Paints) / Counted, double(Counter.CellsPainted) / Counted);
    }
    Form.DisplayFormat = dfDecimal;
}

void LevelChangeCpu(TfmMain& Form, int Seconds) {
    TGridCounter Counter(fmUniverseData->grUniverseData);
    int Changes = 0;
    QTimer Mover;
    Mover.setTimerType(Qt::PreciseTimer);
    Mover.setInterval(20);
    QObject::connect(&Mover, &QTimer::timeout, &Form, [&] {
        ++Changes;
        Form.slRed->SetPosition((Form.slRed->Position() + 37) % 256);
    });

    const double Load = LoadAverage();
    const double Thread0 = ThreadCpuMs();
    const double Process0 = ProcessCpuMs();
    const auto Wall0 = TClock::now();
    Mover.start();
    RunFor(Seconds * 1000);
    Mover.stop();
    const double Wall = std::chrono::duration<double, std::milli>(TClock::now() - Wall0).count();
    const double Thread = ThreadCpuMs() - Thread0;
    const double Process = ProcessCpuMs() - Process0;

    std::printf("red level changing at 20 ms over channels %d..%d, channel data window shown, "
                "load average %.2f:\n",
                Form.StartChannel, Form.EndChannel, Load);
    std::printf("  %d changes in %.0f ms; last frame label \"%s\"\n", Changes, Wall,
                qPrintable(Form.laSeqNo->text()));
    std::printf("  window thread CPU %.0f ms = %.1f %% of one core, %.0f us per change\n", Thread,
                100.0 * Thread / Wall, Changes ? 1000.0 * Thread / Changes : 0.0);
    std::printf("  whole process CPU %.0f ms = %.1f %% of one core\n", Process,
                100.0 * Process / Wall);
    std::printf("  per change: %.1f grid signals naming %.1f cells, %.2f grid paints covering "
                "%.1f cells\n",
                double(Counter.Ranges) / std::max(1, Changes),
                double(Counter.RangeCells) / std::max(1, Changes),
                double(Counter.Paints) / std::max(1, Changes),
                double(Counter.CellsPainted) / std::max(1, Changes));
}

// Frames as fast as they go: a request every millisecond from a thread of
// our own, the datagrams counted on a loopback receiver.
void NoticeFlood(TfmMain& Form, int Seconds) {
    TSacnReceiver Receiver;
    SendToLoopback(Form, Receiver.Port());
    QCoreApplication::processEvents();
    Receiver.Drain(100);

    QLabel* StartCodePanel = fmUniverseData->StatusBar->findChildren<QLabel*>().value(0);
    TPaintCounter LabelPaints(Form.laSeqNo);
    TPaintCounter PanelPaints(StartCodePanel);
    std::atomic<bool> Running{true};
    std::atomic<int> Received{0};
    std::jthread Counter([&] {
        while (Running)
            if (Receiver.Next(50))
                ++Received;
    });

    const double Load = LoadAverage();
    const double Thread0 = ThreadCpuMs();
    const auto Wall0 = TClock::now();
    std::jthread Requester([&] {
        auto Next = TClock::now();
        while (Running) {
            // Only raises the request's flag: safe from this thread.
            Form.Engine->RequestFrame();
            Next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(Next);
        }
    });
    RunFor(Seconds * 1000);
    const double Thread = ThreadCpuMs() - Thread0;
    const double Wall = std::chrono::duration<double, std::milli>(TClock::now() - Wall0).count();
    Running = false;
    Requester.join();
    Counter.join();
    // The last notice.
    RunFor(200);

    std::printf("a frame requested every 1 ms (1 universe, unicast to loopback), channel data "
                "window shown, load average %.2f:\n",
                Load);
    std::printf("  %d frames in %.0f ms (%.0f a second); last frame label \"%s\"\n",
                Received.load(), Wall, Received * 1000.0 / Wall, qPrintable(Form.laSeqNo->text()));
    std::printf("  window thread CPU %.0f ms = %.1f %% of one core, %.1f us per frame\n", Thread,
                100.0 * Thread / Wall, Received ? 1000.0 * Thread / Received : 0.0);
    std::printf("  sequence label repainted %.1f times a second, start-code panel %.1f times a "
                "second\n",
                LabelPaints.Paints * 1000.0 / Wall, PanelPaints.Paints * 1000.0 / Wall);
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
    Form.actUniverseData->Execute();
    // The size the window is created with, whatever the settings said.
    fmUniverseData->resize(fmUniverseData->width(), 386);
    QCoreApplication::processEvents();
    if (!fmUniverseData->isVisible()) {
        std::fprintf(stderr, "the channel data window did not show\n");
        return 1;
    }
    UpdateGridCost(Form);
    LevelChangeCpu(Form, Seconds);
    NoticeFlood(Form, Seconds);
    Form.close();
    return 0;
}
