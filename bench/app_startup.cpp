// Starts the program several times with frame repeat on (unicast to a loopback
// receiver) and prints the time from process start to the first frame, the
// resident memory once it runs, and the time a SIGTERM takes to end it.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// VmRSS of a process in KiB, or -1.
long ResidentKiB(qint64 Pid) {
    // A line such as "VmRSS:   5120 kB" loses its first six characters, is trimmed, and its first
    // word, 5120, is the value; a process that has gone cannot be opened and gives -1.
    QFile Status(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!Status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& Line : Status.readAll().split('\n'))
        if (Line.startsWith("VmRSS:"))
            return Line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication Application(argc, argv);
    if (!BenchNetworkIsolated())
        return 2;
    const QString Program = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(LUMORA_EXE);
    // Seven runs, so the median is the 4th smallest: Percentile(0.5) takes rank ceil(3.5) = 4.
    constexpr int Runs = 7;
    std::vector<double> FirstFrameMs, ResidentMiB, StopMs;

    // Each run gets a fresh configuration folder and a receiver on a port of its own, so no run
    // sees another's settings or packets.
    for (int Run = 0; Run < Runs; ++Run) {
        QTemporaryDir Config;
        TSacnReceiver Receiver;
        const QString Folder = Config.path() + QStringLiteral("/Quillomar/Lumora/");
        QDir().mkpath(Folder);
        QFile Settings(Folder + QStringLiteral("Settings.xml"));
        if (!Settings.open(QIODevice::WriteOnly))
            return 1;
        Settings.write(
            QStringLiteral(
                "<Settings><General><IP Multicast=\"0\" HostDigit1=\"127\" HostDigit2=\"0\" "
                "HostDigit3=\"0\" HostDigit4=\"1\" Port=\"%1\"/>"
                "<FrameRepeat Enabled=\"-1\" Delay=\"30\"/></General></Settings>")
                .arg(Receiver.Port())
                .toUtf8());
        // Closed before the program starts, so it reads the whole file.
        Settings.close();

        QProcess Lumora;
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Config.path());
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Lumora.setProcessEnvironment(Environment);
        Lumora.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        // Started just before start(), so the first-frame time includes launching the process.
        QElapsedTimer Clock;
        Clock.start();
        Lumora.start(Program, {});
        // Blocks until the first datagram on the receiver's port or 10 s.
        const auto First = Receiver.Next(10000);
        const double Elapsed = Clock.nsecsElapsed() / 1e6;
        if (!First) {
            std::fprintf(stderr, "no frame within 10 s\n");
            Lumora.kill();
            Lumora.waitForFinished(5000);
            return 1;
        }
        // Let it settle into frame repeat before measuring memory.
        QThread::msleep(500);
        const long Resident = ResidentKiB(Lumora.processId());

        QElapsedTimer StopClock;
        StopClock.start();
        Lumora.terminate();
        // SIGTERM first; a kill follows after 10 s, so a stop time near 10 s means SIGTERM did not
        // end it.
        if (!Lumora.waitForFinished(10000)) {
            Lumora.kill();
            Lumora.waitForFinished(5000);
        }
        const double Stop = StopClock.nsecsElapsed() / 1e6;
        // The file written above has no declaration; the program's own has.
        QFile Written(Folder + QStringLiteral("Settings.xml"));
        // Checked after exit, so a missing declaration shows the program did not write its
        // settings while stopping.
        const bool Saved =
            Written.open(QIODevice::ReadOnly) && Written.readAll().startsWith("<?xml");

        std::printf("run %d: first frame %.1f ms, resident %.1f MiB, SIGTERM to exit %.1f ms, exit "
                    "code %d%s\n",
                    Run + 1, Elapsed, Resident / 1024.0, Stop, Lumora.exitCode(),
                    Saved ? "" : ", settings not saved");
        FirstFrameMs.push_back(Elapsed);
        ResidentMiB.push_back(Resident / 1024.0);
        StopMs.push_back(Stop);
    }
    std::printf(
        "median of %d runs: first frame %.1f ms, resident %.1f MiB, SIGTERM to exit %.1f ms\n",
        Runs, Median(FirstFrameMs), Median(ResidentMiB), Median(StopMs));
    return 0;
}
