// A fixed number of chase steps, block "4" over 1..512, made one after another
// on the window thread with everything each step causes (the repaints too),
// the channel data window shown or hidden. Frames are held, so the figures
// are the steps' own. Prints the window thread's CPU per step; under
// callgrind the instruction count per step does not depend on the machine's
// load (valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='RunChaseSteps(TfmMain&, int)' bench_chase_steps shown).
//
//   bench_chase_steps shown|hidden [steps (200)]

#include "platform/Actions.h"
#include "ui/MainForm.h"
#include "ui/UniverseData.h"

#include "BenchSupport.h"
#include "MainWindowFixture.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Not inlined, so callgrind can count what runs inside it alone.
__attribute__((noinline)) void RunChaseSteps(TfmMain& Form, int Steps) {
    for (int i = 0; i < Steps; ++i) {
        // The chase timer's tick, then the events it leaves (the repaints).
        QMetaObject::invokeMethod(Form.ChaseTimer, "timeout", Qt::DirectConnection);
        QCoreApplication::processEvents();
    }
}

int main(int argc, char** argv) {
    if (!BenchNetworkIsolated())
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const bool Shown = argc < 2 || std::strcmp(argv[1], "hidden") != 0;
    const int Steps = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 100000) : 200;

    TMainWindowFixture Window;
    TfmMain& Form = Window.Form();
    if (Shown) {
        Form.actUniverseData->Execute();
        // The size the window is created with, whatever the settings said.
        fmUniverseData->resize(fmUniverseData->width(), 386);
    }
    Window.ShowPage(ChaserPage);
    Form.edChaseDelay->SetValue(20);
    Window.ChooseGrouping(6); // "4"
    QCoreApplication::processEvents();
    Window.HoldFrames();
    Form.actChaseRun->Execute();
    Form.ChaseTimer->stop();
    // Past the first paints of every cell text.
    RunChaseSteps(Form, 20);

    const double Load = LoadAverage();
    const double Cpu0 = ThreadCpuMs();
    RunChaseSteps(Form, Steps);
    const double Cpu = ThreadCpuMs() - Cpu0;
    std::printf("%d chase steps one after another, channel data window %s, load average %.2f:\n",
                Steps, Shown ? "shown" : "hidden", Load);
    std::printf("  window thread CPU %.1f us per step\n", 1000.0 * Cpu / Steps);
    return 0;
}
