// The start-up read of the settings file over hostile file shapes, each filled
// to the size given (default the size limit). Prints figures only: per shape
// the worst time of LoadSettings (read, parse, values into the window, or the
// refusal and setting aside), whether it was read or refused, and its ratio to
// the floor: a real settings file padded by one comment to the same size, read
// in the same run. The machine's load average stands beside the figures.
// Builds a main window whose sockets open: run inside scripts/isolated-net.
//
//   bench_settings_read [KiB (1024)] [runs (3)]

#include "output/OutputEngine.h"
#include "settings/SettingsFile.h"
#include "ui/MainForm.h"

#include "BenchSupport.h"
#include "SettingsShapes.h"
#include "TempSettings.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

struct TReadFigure {
    double WorstMs = 0;
    bool Read = false;
};

TReadFigure TimeLoad(TfmMain& Form, const TTempSettings& Temp, const QByteArray& Content,
                     int Runs) {
    TReadFigure Figure;
    for (int Run = 0; Run < Runs; ++Run) {
        // A refused file was set aside: every run starts from the same file.
        QDir(Temp.SettingsFolder()).removeRecursively();
        Temp.WriteSettings(Content);
        const auto Start = std::chrono::steady_clock::now();
        Figure.Read = Form.LoadSettings();
        const double Ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
                .count();
        Figure.WorstMs = std::max(Figure.WorstMs, Ms);
    }
    return Figure;
}

} // namespace

int main(int argc, char** argv) {
    if (!BenchNetworkIsolated())
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const qsizetype Size =
        argc > 1 ? qsizetype(std::clamp(std::atoi(argv[1]), 1, 1024)) * 1024 : MaxSettingsFileBytes;
    const int Runs = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 100) : 3;
    QApplication App(argc, argv);
    const TTempSettings Temp;
    TfmMain Form;
    // Nothing is sent: the shapes may name any host.
    Form.Engine->EndStreamsAndStop(std::chrono::milliseconds(0));

    QByteArray Floor = Form.SettingsBytes();
    const QByteArray End = "</Settings>\r\n";
    Floor.chop(End.size());
    Floor += "<!--" +
             QByteArray(std::max<qsizetype>(0, Size - Floor.size() - End.size() - 7), 'x') + "-->" +
             End;
    const TReadFigure FloorFigure = TimeLoad(Form, Temp, Floor, Runs);

    std::printf("settings read at %lld KiB, worst of %d runs, load average %.2f\n",
                static_cast<long long>(Size / 1024), Runs, LoadAverage());
    std::printf("  %-48s %9.2f ms  %-7s (floor)\n", "real file padded by a comment",
                FloorFigure.WorstMs, FloorFigure.Read ? "read" : "refused");
    double Worst = 0;
    for (const TSettingsShape& Shape : SettingsShapes()) {
        const TReadFigure Figure = TimeLoad(Form, Temp, Shape.Make(Size), Runs);
        Worst = std::max(Worst, Figure.WorstMs);
        std::printf("  %-48s %9.2f ms  %-7s %8s   load %.2f\n", Shape.Name, Figure.WorstMs,
                    Figure.Read ? "read" : "refused",
                    Ratio(Figure.WorstMs, FloorFigure.WorstMs).c_str(), LoadAverage());
        std::fflush(stdout);
    }
    std::printf("  worst shape %.2f ms = %s the floor\n", Worst,
                Ratio(Worst, FloorFigure.WorstMs).c_str());
    return 0;
}
