// Frame repeat at 30 ms on 12 universes: the period as a loopback receiver
// sees it (universe 1 of each frame), and the CPU time and wake-ups of the
// thread that sends, for the program's path (the output engine's transmission
// thread keeps frame repeat's ticks) beside the bare floor sender. A second
// round stalls the sending thread for 65 ms once a second, as a busy machine
// does now and then: the mean period must not grow with it.
// Prints figures only. Sends to 127.0.0.1: run inside scripts/isolated-net.

#include "acn/SACNSender.h"
#include "output/OutputEngine.h"
#include "output/UDPClient.h"

#include "BenchSupport.h"
#include "FloorSender.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using TClock = std::chrono::steady_clock;

namespace {

constexpr int DelayMs = 30;
constexpr int Universes = 12;
constexpr auto StallLength = std::chrono::milliseconds(65);
constexpr int StallEvery = 33; // ticks: about once a second

struct TRun {
    std::size_t Periods = 0;
    double MeanPeriod = 0; // ms
    double P99Abs = 0;     // ms, |period - delay|
    double MaxAbs = 0;
    TTaskStat Sender; // the thread that sends
    double Seconds = 0;
    double Load = 0;
};

// Stalls the engine's thread after the last datagram of every StallEvery-th
// frame, as the floor stalls after its frame: the endpoint is the one place
// of the engine's path that runs on that thread and can be stood in for.
class TStallingClient : public TUDPClient {
protected:
    // Called with the endpoint's own lock held, which is private to it: the
    // analysis cannot name it here.
    bool SendDatagram(const uint8_t* Data, std::size_t Size,
                      std::string* Error) override NO_THREAD_SAFETY_ANALYSIS {
        const bool Sent = TUDPClient::SendDatagram(Data, Size, Error);
        const int Universe = Data[SACNOffset::Universe] << 8 | Data[SACNOffset::Universe + 1];
        if (Universe == Universes && ++fFrames % StallEvery == 0)
            std::this_thread::sleep_for(StallLength);
        return Sent;
    }

private:
    int fFrames = 0; // the engine's thread only
};

void Periods(const std::vector<TReceivedPacket>& Packets, TRun& Run) {
    std::vector<TClock::time_point> Times;
    for (const auto& Packet : Packets)
        if (Packet.Universe() == 1)
            Times.push_back(Packet.Arrival);
    if (Times.size() < 2)
        return;
    std::vector<double> Abs;
    for (std::size_t i = 1; i < Times.size(); ++i)
        Abs.push_back(std::fabs(
            std::chrono::duration<double, std::milli>(Times[i] - Times[i - 1]).count() - DelayMs));
    std::sort(Abs.begin(), Abs.end());
    Run.Periods = Abs.size();
    Run.MeanPeriod =
        std::chrono::duration<double, std::milli>(Times.back() - Times.front()).count() /
        double(Abs.size());
    Run.P99Abs = Percentile(Abs, 0.99);
    Run.MaxAbs = Abs.back();
}

TRun Floor(int Frames, bool Stall) {
    TRun Run;
    TSacnReceiver Receiver;
    TFloorSender Sender(Universes, Receiver.Port());
    const auto Before = TaskIds();
    std::atomic<bool> Go{false};
    std::thread Thread([&] {
        while (!Go.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Runs on past the frames measured, so its figures can be read before
        // it ends.
        Sender.RunPeriodic(std::chrono::milliseconds(DelayMs), Frames + 100, [&](int k) {
            if (Stall && k % StallEvery == 0)
                std::this_thread::sleep_for(StallLength);
        });
    });
    const auto New = NewTasks(Before);
    const int Id = New.empty() ? 0 : New.front();
    const TTaskStat Start = ReadTaskStat(Id);
    const auto Wall = TClock::now();
    Go = true;
    const auto Packets = Receiver.Receive(std::size_t(Frames * Universes), (Frames + 50) * DelayMs);
    Run.Sender = ReadTaskStat(Id) - Start;
    Run.Seconds = std::chrono::duration<double>(TClock::now() - Wall).count();
    Sender.Quit();
    Thread.join();
    Periods(Packets, Run);
    Run.Load = LoadAverage();
    return Run;
}

TRun Program(int Frames, bool Stall) {
    TRun Run;
    TLoopbackRig Rig;
    // The stall, when asked, after a frame's last datagram: on the sending thread.
    if (!Rig.Open(Universes, false, Stall ? std::make_unique<TStallingClient>() : nullptr))
        return Run;
    const int SendId = Rig.SendThread;
    // Past any start-up of the thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Rig.Receiver.Drain(0);

    const TTaskStat SendStart = ReadTaskStat(SendId);
    const auto Wall = TClock::now();
    // A frame at once, then one at every tick.
    Rig.Engine->SetFrameRepeat(true, DelayMs);
    const auto Packets =
        Rig.Receiver.Receive(std::size_t(Frames * Universes), (Frames + 50) * DelayMs);
    Run.Sender = ReadTaskStat(SendId) - SendStart;
    Run.Seconds = std::chrono::duration<double>(TClock::now() - Wall).count();
    Rig.Engine->SetFrameRepeat(false, DelayMs);
    Periods(Packets, Run);
    Run.Load = LoadAverage();
    return Run;
}

void Print(const char* What, const TRun& R, const TRun* F) {
    const double Cpu = 100.0 * R.Sender.CpuMs / (1e3 * R.Seconds);
    const double Wakes = double(R.Sender.Sleeps) / R.Seconds;
    std::printf("  %-8s %zu periods: mean %.3f ms (%+.3f %%), p99 |error| %.3f ms, max %.3f ms; "
                "CPU %.3f %% of a core, %.0f wake-ups/s",
                What, R.Periods, R.MeanPeriod, 100.0 * (R.MeanPeriod - DelayMs) / DelayMs, R.P99Abs,
                R.MaxAbs, Cpu, Wakes);
    if (F) {
        const double FloorCpu = 100.0 * F->Sender.CpuMs / (1e3 * F->Seconds);
        std::printf("\n  %-8s vs floor: p99 |error| %s (%+.3f ms), CPU %s, wake-ups %s", "",
                    Ratio(R.P99Abs, F->P99Abs).c_str(), R.P99Abs - F->P99Abs,
                    Ratio(Cpu, FloorCpu).c_str(),
                    Ratio(Wakes, double(F->Sender.Sleeps) / F->Seconds).c_str());
    }
    std::printf("   (load %.2f)\n", R.Load);
}

} // namespace

int main(int argc, char** argv) {
    if (!BenchNetworkIsolated())
        return 2;
    const int Seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 2, 600) : 30;
    const int Frames = Seconds * 1000 / DelayMs;
    for (const bool Stall : {false, true}) {
        std::printf("frame repeat %d ms, %d universes, %d s%s:\n", DelayMs, Universes, Seconds,
                    Stall ? ", sender's thread stalled 65 ms once a second" : "");
        const TRun F = Floor(Frames, Stall);
        const TRun P = Program(Frames, Stall);
        Print("floor", F, nullptr);
        Print("program", P, &F);
    }
    return 0;
}
