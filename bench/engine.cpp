// The output engine alone with frame repeat at 23 ms (1000/44 ms to the whole
// millisecond the engine takes) on 12, 64 and 512 universes, multicast to
// loopback, beside the bare floor sender doing the same universes at the same
// period in the same run. Per universe count it prints the sending thread's
// CPU per datagram as a ratio to the floor's, the p99 of |period - 23 ms| as a
// loopback receiver sees universe 1's group (the engine's minus the floor's),
// the datagrams a second achieved and the sending thread's wake-ups, with the
// load average beside them. Prints figures only. Sends multicast: run inside
// scripts/isolated-net.
//
//   bench_engine [seconds per run (20)]

#include "acn/SACNSender.h"
#include "output/OutputEngine.h"

#include "BenchSupport.h"
#include "FloorSender.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using TClock = std::chrono::steady_clock;

namespace {

constexpr int PeriodMs = 23;
constexpr int UniverseCounts[] = {12, 64, 512};
// Universe 1's group: the first datagram of every frame, on both paths.
constexpr const char* FirstGroup = "239.255.0.1";
// Run before the figures are taken, past the start of either sender.
constexpr auto Warmup = std::chrono::milliseconds(500);

struct TRun {
    bool Ok = false;
    uint64_t Datagrams = 0;
    TTaskStat Sender; // the thread that sends
    double Seconds = 0;
    std::vector<double> Deviations; // |period - PeriodMs| in ms, sorted
    double Load = 0;
};

// When universe 1's datagrams arrived until End; the receiver joins no other
// group, so it reads one datagram a frame whatever the universe count.
std::vector<TClock::time_point> Arrivals(TSacnReceiver& Receiver, TClock::time_point End) {
    std::vector<TClock::time_point> Times;
    for (auto Now = TClock::now(); Now < End; Now = TClock::now()) {
        const auto Left = std::chrono::ceil<std::chrono::milliseconds>(End - Now);
        if (auto Packet = Receiver.Next(int(Left.count())); Packet && Packet->Universe() == 1)
            Times.push_back(Packet->Arrival);
    }
    return Times;
}

// The figures of a sender that already runs: its thread's CPU and wake-ups
// and its datagrams over Seconds after the warm-up, and the periods its
// frames arrived with.
TRun Measure(TSacnReceiver& Receiver, int ThreadId, const std::function<uint64_t()>& Datagrams,
             int Seconds) {
    TRun Run;
    Arrivals(Receiver, TClock::now() + Warmup);
    const TTaskStat Stat0 = ReadTaskStat(ThreadId);
    const uint64_t Sent0 = Datagrams();
    const auto Wall0 = TClock::now();
    const auto Times = Arrivals(Receiver, Wall0 + std::chrono::seconds(Seconds));
    Run.Sender = ReadTaskStat(ThreadId) - Stat0;
    Run.Datagrams = Datagrams() - Sent0;
    Run.Seconds = std::chrono::duration<double>(TClock::now() - Wall0).count();
    for (std::size_t i = 1; i < Times.size(); ++i)
        Run.Deviations.push_back(std::fabs(
            std::chrono::duration<double, std::milli>(Times[i] - Times[i - 1]).count() - PeriodMs));
    std::sort(Run.Deviations.begin(), Run.Deviations.end());
    Run.Ok = ThreadId != 0 && !Run.Deviations.empty() && Run.Datagrams > 0;
    Run.Load = LoadAverage();
    return Run;
}

TRun Floor(int Universes, int Seconds) {
    TSacnReceiver Receiver;
    if (!Receiver.JoinGroup(FirstGroup)) {
        std::fprintf(stderr, "cannot join %s\n", FirstGroup);
        return {};
    }
    TFloorSender Sender(Universes, Receiver.Port(), true);
    if (!Sender.Open())
        return {};
    const auto Before = TaskIds();
    // Runs on past the measurement, so its figures are read while it sends.
    const int Frames = (Seconds * 1000 + 2000) / PeriodMs + 50;
    std::thread Thread([&] { Sender.RunPeriodic(std::chrono::milliseconds(PeriodMs), Frames); });
    const auto New = NewTasks(Before);
    TRun Run = Measure(
        Receiver, New.empty() ? 0 : New.front(), [&] { return Sender.Datagrams(); }, Seconds);
    Sender.Quit();
    Thread.join();
    return Run;
}

TRun Engine(int Universes, int Seconds) {
    TLoopbackRig Rig;
    if (!Rig.Receiver.JoinGroup(FirstGroup)) {
        std::fprintf(stderr, "cannot join %s\n", FirstGroup);
        return {};
    }
    if (!Rig.Open(Universes, true))
        return {};
    // A frame at once, then one at every tick.
    Rig.Engine->SetFrameRepeat(true, PeriodMs);
    return Measure(
        Rig.Receiver, Rig.SendThread, [&] { return Rig.Engine->Counters().Datagrams; }, Seconds);
}

double CpuPerDatagramUs(const TRun& R) {
    return R.Datagrams ? 1e3 * R.Sender.CpuMs / double(R.Datagrams) : 0;
}

void Print(const char* What, const TRun& R) {
    if (!R.Ok) {
        std::printf("    %-7s failed: no figures (a socket, the thread or the frames missing)\n",
                    What);
        return;
    }
    std::printf("    %-7s CPU %6.2f us/datagram, |period - %d ms| p50 %.3f p99 %.3f max %.3f ms "
                "(%zu periods), %6.0f datagrams/s, %4.1f wake-ups/s   (load %.2f)\n",
                What, CpuPerDatagramUs(R), PeriodMs, Percentile(R.Deviations, 0.5),
                Percentile(R.Deviations, 0.99), R.Deviations.back(), R.Deviations.size(),
                double(R.Datagrams) / R.Seconds, double(R.Sender.Sleeps) / R.Seconds, R.Load);
}

} // namespace

int main(int argc, char** argv) {
    if (!BenchNetworkIsolated())
        return 2;
    const int Seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 600) : 20;
    std::printf("frame repeat %d ms, multicast to loopback, %d s a run, the engine beside the "
                "floor in this run:\n",
                PeriodMs, Seconds);
    for (const int Universes : UniverseCounts) {
        std::printf("  %d universes (%.0f datagrams/s due)\n", Universes,
                    Universes * 1000.0 / PeriodMs);
        const TRun F = Floor(Universes, Seconds);
        const TRun E = Engine(Universes, Seconds);
        Print("floor", F);
        Print("engine", E);
        if (F.Ok && E.Ok)
            std::printf(
                "    engine vs floor: CPU per datagram %s, p99 |period error| %+.3f ms, "
                "datagrams/s %s   (load %.2f)\n",
                Ratio(CpuPerDatagramUs(E), CpuPerDatagramUs(F)).c_str(),
                Percentile(E.Deviations, 0.99) - Percentile(F.Deviations, 0.99),
                Ratio(double(E.Datagrams) / E.Seconds, double(F.Datagrams) / F.Seconds).c_str(),
                LoadAverage());
        std::fflush(stdout);
    }
    return 0;
}
