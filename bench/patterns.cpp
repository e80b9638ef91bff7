// The test pages under load. Prints figures only:
//  1. the window thread's CPU while the chase runs at 20 ms steps with the
//     channel data window shown, as a ratio to the same chase with the window
//     hidden, with the grid's model signals and the cells repainted per step;
//  2. the time from a slider change to its frame on a loopback receiver.
// Sends packets: run inside scripts/isolated-net.

#include "platform/Actions.h"
#include "platform/Choices.h"
#include "platform/SpinEdit.h"
#include "platform/VSlider.h"
#include "ui/MainForm.h"
#include "ui/UniverseData.h"

#include "BenchSupport.h"
#include "MainWindowFixture.h"
#include "WindowCounters.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The window thread's CPU per chase step, in us.
double ChaseCpu(TfmMain& Form, int Seconds, bool ShowGrid) {
    if (ShowGrid) {
        Form.actUniverseData->Execute();
        // The size the window is created with, whatever the settings said.
        fmUniverseData->resize(fmUniverseData->width(), 386);
    }
    Form.PageControl->setCurrentIndex(1);
    Form.edChaseDelay->SetValue(20);
    Form.edChaseGrouping->Combo()->setCurrentIndex(6);
    emit Form.edChaseGrouping->Combo()->activated(6); // "4"
    int Steps = 0;
    const QMetaObject::Connection Count =
        QObject::connect(Form.ChaseTimer, &QTimer::timeout, &Form, [&Steps] { ++Steps; });
    QCoreApplication::processEvents();
    TGridCounter Grid(fmUniverseData->grUniverseData);

    const double Load = LoadAverage();
    const double Cpu0 = ThreadCpuMs();
    const auto Wall0 = std::chrono::steady_clock::now();
    Form.actChaseRun->Execute();
    // A local loop: quitting the application would close the window.
    QEventLoop Loop;
    QTimer::singleShot(Seconds * 1000, &Loop, &QEventLoop::quit);
    Loop.exec();
    const double Cpu = ThreadCpuMs() - Cpu0;
    const double Wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Wall0).count();
    Form.actChasePause->Execute();
    QObject::disconnect(Count);
    if (ShowGrid)
        Form.actUniverseData->Execute();

    const double PerStep = Steps ? 1000.0 * Cpu / Steps : 0.0;
    std::printf("chase at 20 ms steps, block \"4\" over 1..512, channel data window %s, load "
                "average %.2f:\n",
                ShowGrid ? "shown" : "hidden", Load);
    std::printf("  %d steps in %.0f ms (%.1f steps/s)\n", Steps, Wall, Steps * 1000.0 / Wall);
    std::printf("  window thread CPU %.0f ms = %.2f %% of one core, %.0f us per step\n", Cpu,
                100.0 * Cpu / Wall, PerStep);
    const double Per = std::max(1, Steps);
    std::printf("  per step: %.1f grid signals naming %.1f cells, %.2f grid paints covering %.1f "
                "cells\n",
                Grid.Ranges / Per, Grid.RangeCells / Per, Grid.Paints / Per,
                Grid.CellsPainted / Per);
    return PerStep;
}

void SliderLatency(TfmMain& Form, int Changes) {
    TSacnReceiver Receiver;
    Form.PageControl->setCurrentIndex(0);
    SendToLoopback(Form, Receiver.Port());
    Receiver.Drain(200);

    std::vector<double> Latencies;
    Latencies.reserve(std::size_t(Changes));
    for (int i = 0; i < Changes; ++i) {
        const int Level = i % 255 + 1;
        const auto Changed = std::chrono::steady_clock::now();
        Form.slRed->SetPosition(Level);
        // Requests within 1 ms merge into one frame: wait for the one carrying the level.
        for (int Tries = 0; Tries < 10; ++Tries) {
            const auto Packet = Receiver.Next(1000);
            if (!Packet) {
                std::fprintf(stderr, "change %d: no frame\n", i);
                return;
            }
            if (Packet->Slot(1) == Level) {
                Latencies.push_back(
                    std::chrono::duration<double, std::micro>(Packet->Arrival - Changed).count());
                break;
            }
        }
        QCoreApplication::processEvents();
    }
    std::sort(Latencies.begin(), Latencies.end());
    if (Latencies.empty())
        return;
    const auto At = [&](double Q) { return Percentile(Latencies, Q); };
    std::printf("slider change to its frame on a loopback receiver, %zu changes (1 universe):\n",
                Latencies.size());
    std::printf("  p50 %.0f us, p99 %.0f us, max %.0f us\n", At(0.5), At(0.99), Latencies.back());
}

} // namespace

int main(int argc, char** argv) {
    if (!BenchNetworkIsolated())
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const int Seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 600) : 10;
    const int Changes = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 100000) : 2000;

    const TMainWindowFixture Window;
    TfmMain& Form = Window.Form();
    const double Shown = ChaseCpu(Form, Seconds, true);
    const double Hidden = ChaseCpu(Form, Seconds, false);
    if (Hidden > 0)
        std::printf("  window thread per step, window shown / hidden: %.2f\n", Shown / Hidden);
    SliderLatency(Form, Changes);
    return 0;
}
