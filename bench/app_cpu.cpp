// The whole program's CPU while it repeats unchanged levels: the program
// itself (offscreen, 12 universes multicast, frame repeat 30 ms, nothing
// touched) beside the bare floor sender doing the same 12 universes at 30 ms
// in the same run. Prints, per thread of the program (window, transmission,
// the others together) and in total, the share of a core and
// the wake-ups a second, with the total as a ratio to the floor's and the
// load average. Prints figures only. Sends multicast: run inside
// scripts/isolated-net.
//
//   bench_app_cpu [seconds (20)] [program]

#include "BenchSupport.h"
#include "FloorSender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

// The counter joins the groups of universes 1..Universes and the settings file names the same
// range, so the floor, the program and the receiver all cover the same universes.
constexpr int Universes = 12;
// One delay serves as both the floor sender's period and the program's frame repeat delay, so the
// two runs send at the same rate.
constexpr int DelayMs = 30;
constexpr uint16_t SacnPort = 5568;

// One thread of a process: its name and what the scheduler counted.
struct TTask {
    std::string Name;
    TTaskStat Stat;
};

// Every thread of process Pid, by thread id.
std::map<int, TTask> ReadTasks(qint64 Pid) {
    // Reads the same figures as ReadTaskStat, but for another process, and adds each thread's name
    // from comm; a file that cannot be read leaves its figure at 0 and the name empty.
    std::map<int, TTask> Tasks;
    const QDir Dir(QStringLiteral("/proc/%1/task").arg(Pid));
    for (const QString& Entry : Dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const std::string Path = Dir.filePath(Entry).toStdString() + "/";
        TTask Task;
        std::ifstream Comm(Path + "comm");
        std::getline(Comm, Task.Name);
        std::ifstream Sched(Path + "schedstat");
        double RunNs = 0;
        if (Sched >> RunNs)
            Task.Stat.CpuMs = RunNs / 1e6;
        std::ifstream Status(Path + "status");
        for (std::string Line; std::getline(Status, Line);)
            if (Line.rfind("voluntary_ctxt_switches:", 0) == 0)
                Task.Stat.Sleeps = std::atoll(Line.c_str() + Line.find(':') + 1);
        // Each entry under task is named by its thread id, so toInt gives the key.
        Tasks[Entry.toInt()] = Task;
    }
    return Tasks;
}

// Counts the datagrams that reach the universes' groups, on a thread of its own.
class TCounter {
public:
    // One receiver on the sACN port, joined to every universe's group, serves both phases: it
    // counts the floor's datagrams first and the program's later.
    TCounter() : fReceiver(SacnPort) {
        for (int U = 1; U <= Universes; ++U)
            fReceiver.JoinGroup("239.255.0." + std::to_string(U));
        // Next waits at most 50 ms, so a stop request from the jthread's destructor is seen within
        // about that time.
        fThread = std::jthread([this](std::stop_token Stop) {
            while (!Stop.stop_requested())
                if (fReceiver.Next(50))
                    ++fCount;
        });
    }
    int Count() const { return fCount; }

private:
    TSacnReceiver fReceiver;
    std::atomic<int> fCount{0};
    std::jthread fThread; // last: it reads the fields above
};

struct TShare {
    double Core = 0;  // % of one core
    double Wakes = 0; // a second
};

TShare Share(const TTaskStat& Stat, double Seconds) {
    // For example, 300 ms of CPU and 600 sleeps over 20 s give 100 * 300 / 20000 = 1.5 % of a core
    // and 30 wake-ups a second.
    return {100.0 * Stat.CpuMs / (1e3 * Seconds), double(Stat.Sleeps) / Seconds};
}

struct TFloorRun {
    TShare Sender;
    double PacketsPerSecond = 0;
    double Load = 0;
};

TFloorRun Floor(TCounter& Counter, int Seconds) {
    TFloorRun Run;
    TFloorSender Sender(Universes, SacnPort, true);
    const auto Before = TaskIds();
    std::atomic<bool> Go{false};
    // The thread waits on Go in 1 ms sleeps, so it sends nothing before its id is taken. Frames
    // cover (Seconds + 10) s: with 20 s that is 30000 / 30 = 1000 frames, well past the 0.5 s
    // lead-in and the measured time; Quit ends it sooner.
    std::thread Thread([&] {
        while (!Go.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Runs on past the time measured, so its figures are read while it runs.
        Sender.RunPeriodic(std::chrono::milliseconds(DelayMs), (Seconds + 10) * 1000 / DelayMs);
    });
    const auto New = NewTasks(Before);
    // With no new thread found, Id stays 0; ReadTaskStat then finds no files, both readings are
    // zero, and Ratio prints "-" against this floor.
    const int Id = New.empty() ? 0 : New.front();
    Go = true;
    // Past its first frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const TTaskStat Start = ReadTaskStat(Id);
    const int Packets0 = Counter.Count();
    const auto Wall0 = TClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(Seconds));
    const TTaskStat End = ReadTaskStat(Id);
    // The program has not started yet, so every datagram counted here is the floor's; about
    // Universes * 1000 / DelayMs = 400 a second are due.
    const int Packets = Counter.Count() - Packets0;
    const double Wall = std::chrono::duration<double>(TClock::now() - Wall0).count();
    // Quit takes effect when the loop next checks it, after the current frame; join waits for
    // that.
    Sender.Quit();
    Thread.join();
    Run.Sender = Share(End - Start, Wall);
    Run.PacketsPerSecond = Packets / Wall;
    Run.Load = LoadAverage();
    return Run;
}

bool WriteSettings(const QString& ConfigHome) {
    // The folder lies under ConfigHome, which is handed to the program below as XDG_CONFIG_HOME.
    const QString Folder = ConfigHome + QStringLiteral("/Quillomar/Lumora/");
    QDir().mkpath(Folder);
    QFile Settings(Folder + QStringLiteral("Settings.xml"));
    if (!Settings.open(QIODevice::WriteOnly))
        return false;
    // The port, the universe range and the frame repeat delay come from the constants above, so
    // the program matches the floor run.
    Settings.write(QStringLiteral("<Settings><General><IP Multicast=\"-1\" Port=\"%1\"/>"
                                  "<Universe Start=\"1\" End=\"%2\"/>"
                                  "<FrameRepeat Enabled=\"-1\" Delay=\"%3\"/></General></Settings>")
                       .arg(SacnPort)
                       .arg(Universes)
                       .arg(DelayMs)
                       .toUtf8());
    return true;
}

void PrintShare(const char* What, const TShare& S, const char* Note = "") {
    std::printf("  %-20s %6.3f %% of a core, %6.1f wake-ups/s%s\n", What, S.Core, S.Wakes, Note);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication Application(argc, argv);
    if (!BenchNetworkIsolated())
        return 2;
    // A non-numeric argument gives atoi 0, which clamps to 2 seconds.
    const int Seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 2, 600) : 20;
    const QString Program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(LUMORA_EXE);
    // Built before the floor run, so its groups are joined and its thread counts from the start of
    // both phases.
    TCounter Counter;

    std::printf("%d universes multicast, frame repeat %d ms, levels unchanged, %d s each:\n",
                Universes, DelayMs, Seconds);
    const TFloorRun F = Floor(Counter, Seconds);
    PrintShare("floor sender", F.Sender);
    std::printf("  %-20s %.0f datagrams/s received, load average %.2f\n", "", F.PacketsPerSecond,
                F.Load);

    QTemporaryDir Config;
    if (!WriteSettings(Config.path()))
        return 1;
    QProcess Lumora;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Config.path());
    // The offscreen platform lets the program run without a display.
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    Lumora.setProcessEnvironment(Environment);
    Lumora.setProcessChannelMode(QProcess::ForwardedChannels);
    Lumora.start(Program, {});
    if (!Lumora.waitForStarted(10000)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    // This pid is also the id of the program's main thread, used below to pick out the window
    // thread.
    const qint64 Pid = Lumora.processId();
    // Sends SIGTERM and, after 10 s without exit, kills; it returns Code so it can end main
    // directly.
    const auto End = [&](int Code) {
        Lumora.terminate();
        if (!Lumora.waitForFinished(10000)) {
            Lumora.kill();
            Lumora.waitForFinished(5000);
        }
        return Code;
    };
    // Past start-up and into frame repeat.
    const int Started = Counter.Count();
    // Waits up to 100 x 100 ms = 10 s for ten frames' worth of datagrams (120 with 12 universes).
    for (int i = 0; i < 100 && Counter.Count() - Started < 10 * Universes; ++i)
        QThread::msleep(100);
    if (Counter.Count() - Started < 10 * Universes) {
        std::fprintf(stderr, "no frames from the program within 10 s\n");
        return End(1);
    }
    QThread::msleep(2000);

    // Both snapshots are read while the program still runs, so every thread's counters are live.
    const auto Before = ReadTasks(Pid);
    const int Packets0 = Counter.Count();
    const auto Wall0 = TClock::now();
    QThread::sleep(Seconds);
    const auto After = ReadTasks(Pid);
    const int Packets = Counter.Count() - Packets0;
    const double Wall = std::chrono::duration<double>(TClock::now() - Wall0).count();
    const double Load = LoadAverage();
    End(0);

    TTaskStat Window, Send, Others, Total;
    std::string OtherNames;
    int OtherCount = 0;
    const auto Add = [](TTaskStat& To, const TTaskStat& S) {
        To.CpuMs += S.CpuMs;
        To.Sleeps += S.Sleeps;
    };
    for (const auto& [Id, Task] : After) {
        const auto Was = Before.find(Id);
        // A thread absent from Before is counted whole; a thread that ended before After is not
        // counted at all.
        const TTaskStat Used = Was == Before.end() ? Task.Stat : Task.Stat - Was->second.Stat;
        Add(Total, Used);
        // The thread whose id equals the pid is the main thread, reported as the window thread.
        if (Id == Pid)
            Add(Window, Used);
        else if (Task.Name == "lumora-send")
            Add(Send, Used);
        else {
            Add(Others, Used);
            ++OtherCount;
            OtherNames += (OtherNames.empty() ? "" : ", ") + Task.Name;
        }
    }
    const TShare All = Share(Total, Wall);
    const std::string OthersNote = OtherCount ? " (" + OtherNames + ")" : "";
    std::printf("  program (%d threads), %.0f datagrams/s received, load average %.2f:\n",
                int(After.size()), Packets / Wall, Load);
    PrintShare("window thread", Share(Window, Wall));
    PrintShare("transmission thread", Share(Send, Wall));
    PrintShare("other threads", Share(Others, Wall), OthersNote.c_str());
    PrintShare("total", All);
    // Ratio prints "-" when the floor's figure is 0, as when its thread was not found.
    std::printf("  program / floor: CPU %s, wake-ups %s\n", Ratio(All.Core, F.Sender.Core).c_str(),
                Ratio(All.Wakes, F.Sender.Wakes).c_str());
    return 0;
}
