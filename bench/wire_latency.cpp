// A level change to the wire: from the moment a change is made to the arrival
// of its datagram on loopback (one universe), and of the last datagram of a
// 12-universe frame. The program's path (levels written, frame requested, the
// transmission thread sends) runs beside the bare floor sender, both timed
// from the same absolute deadlines. Prints figures only. Sends to 127.0.0.1:
// run inside scripts/isolated-net.

#include "acn/SACNSender.h"
#include "output/OutputEngine.h"

#include "BenchSupport.h"
#include "FloorSender.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

using TClock = std::chrono::steady_clock;

namespace {

struct TLatency {
    std::vector<double> Us; // sorted
    double Load = 0;
    bool Ok = false;
};

// Deadlines a few ms over the standard's gap between changes apart, so each is a
// single change, at a random point of each millisecond, so a path that waits
// for a poll shows its wait.
std::vector<TClock::duration> Gaps(int Frames) {
    std::mt19937 Random(12345);
    std::uniform_int_distribution<int> Phase(0, 999);
    std::vector<TClock::duration> Result;
    for (int i = 0; i < Frames; ++i)
        Result.push_back(TOutputEngine::ChangeGap +
                         std::chrono::microseconds(1000 + Phase(Random)));
    return Result;
}

TLatency Finish(std::vector<double> Us, bool Ok) {
    std::sort(Us.begin(), Us.end());
    const bool Whole = Ok && !Us.empty();
    return {std::move(Us), LoadAverage(), Whole};
}

// The floor: its own thread sleeps to each deadline and sends the frame.
TLatency Floor(int Universes, int Frames) {
    TSacnReceiver Receiver;
    TFloorSender Sender(Universes, Receiver.Port());
    const auto Steps = Gaps(Frames);
    std::vector<TClock::time_point> Deadlines;
    auto At = TClock::now() + std::chrono::milliseconds(20);
    for (const auto Step : Steps)
        Deadlines.push_back(At += Step);
    std::thread Thread([&] {
        for (const auto Deadline : Deadlines) {
            std::this_thread::sleep_until(Deadline);
            Sender.SendFrame();
        }
    });
    std::vector<double> Us;
    bool Ok = true;
    for (const auto Deadline : Deadlines) {
        const auto Packets = Receiver.Receive(std::size_t(Universes), 1000);
        if (Packets.size() != std::size_t(Universes)) {
            Ok = false;
            break;
        }
        Us.push_back(
            std::chrono::duration<double, std::micro>(Packets.back().Arrival - Deadline).count());
    }
    Thread.join();
    return Finish(std::move(Us), Ok);
}

// The program's path: at each deadline a level is handed to the engine, which
// requests the frame, as a window handler does.
TLatency Program(int Universes, int Frames) {
    TLoopbackRig Rig;
    if (!Rig.Open(Universes))
        return {};
    // Frame repeat on but an hour apart: only the changes' own frames go
    // out, no repeats of them that a change a gap later could meet.
    Rig.Engine->SetFrameRepeat(true, 3600 * 1000);
    Rig.Receiver.Drain(100);
    std::vector<double> Us;
    bool Ok = true;
    auto Deadline = TClock::now() + std::chrono::milliseconds(20);
    int Level = 0;
    TDMXArray Levels{};
    for (const auto Step : Gaps(Frames)) {
        Deadline += Step;
        std::this_thread::sleep_until(Deadline);
        Levels[1] = uint8_t(++Level);
        Rig.Engine->SetLevels(Levels);
        const auto Packets = Rig.Receiver.Receive(std::size_t(Universes), 1000);
        if (Packets.size() != std::size_t(Universes) || Packets.back().Slot(1) != uint8_t(Level)) {
            Ok = false;
            break;
        }
        Us.push_back(
            std::chrono::duration<double, std::micro>(Packets.back().Arrival - Deadline).count());
    }
    return Finish(std::move(Us), Ok);
}

void Print(const char* What, const TLatency& L, const TLatency* Floor) {
    if (!L.Ok) {
        std::printf("  %-8s failed: a frame did not arrive whole\n", What);
        return;
    }
    const double P50 = Percentile(L.Us, 0.5), P99 = Percentile(L.Us, 0.99);
    std::printf("  %-8s p50 %7.1f us  p90 %7.1f us  p99 %7.1f us  max %7.1f us", What, P50,
                Percentile(L.Us, 0.9), P99, L.Us.back());
    if (Floor && Floor->Ok)
        std::printf("   p50 %s, p99 %s of the floor",
                    Ratio(P50, Percentile(Floor->Us, 0.5)).c_str(),
                    Ratio(P99, Percentile(Floor->Us, 0.99)).c_str());
    std::printf("   (load %.2f)\n", L.Load);
}

} // namespace

int main(int argc, char** argv) {
    if (!BenchNetworkIsolated())
        return 2;
    const int Frames = argc > 1 ? std::clamp(std::atoi(argv[1]), 10, 100000) : 1000;
    for (const int Universes : {1, 12}) {
        std::printf("level change to the %s datagram, %d universe%s, %d changes:\n",
                    Universes == 1 ? "only" : "last", Universes, Universes == 1 ? "" : "s", Frames);
        const TLatency F = Floor(Universes, Frames);
        const TLatency P = Program(Universes, Frames);
        Print("floor", F, nullptr);
        Print("program", P, &F);
    }
    return 0;
}
