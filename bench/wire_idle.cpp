// The idle output: one level change, then nothing changes and frame repeat is
// off. Over the run it prints what a loopback receiver saw (frames, largest
// gap) and the transmission thread's wake-ups and CPU time, beside the bare
// floor sender keeping the stream alive once a second on absolute deadlines.
// Prints figures only. Sends to 127.0.0.1: run inside scripts/isolated-net.

#include "acn/SACNSender.h"
#include "output/OutputEngine.h"

#include "BenchSupport.h"
#include "FloorSender.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using TClock = std::chrono::steady_clock;

namespace {

struct TIdle {
    std::size_t Frames = 0;
    double LargestGapMs = 0; // including the gap up to the end of the run
    TTaskStat Thread;
    double Seconds = 0;
    double Load = 0;
};

void Gaps(const std::vector<TReceivedPacket>& Packets, TClock::time_point Start,
          TClock::time_point End, TIdle& Idle) {
    auto Previous = Start;
    for (const auto& Packet : Packets) {
        Idle.LargestGapMs =
            std::max(Idle.LargestGapMs,
                     std::chrono::duration<double, std::milli>(Packet.Arrival - Previous).count());
        Previous = Packet.Arrival;
    }
    Idle.LargestGapMs = std::max(Idle.LargestGapMs,
                                 std::chrono::duration<double, std::milli>(End - Previous).count());
    Idle.Frames = Packets.size();
}

// Collects for Seconds; the first datagram is awaited first, so the gaps
// count from the change.
std::vector<TReceivedPacket> Collect(TSacnReceiver& Receiver, int Seconds,
                                     TClock::time_point& Start, TClock::time_point& End) {
    std::vector<TReceivedPacket> Packets;
    Start = TClock::now();
    End = Start + std::chrono::seconds(Seconds);
    while (TClock::now() < End) {
        const int Left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(End - TClock::now())
                    .count()) +
            1;
        if (auto Packet = Receiver.Next(Left))
            Packets.push_back(std::move(*Packet));
    }
    return Packets;
}

TIdle Floor(int Seconds) {
    TIdle Idle;
    TSacnReceiver Receiver;
    TFloorSender Sender(1, Receiver.Port());
    const auto Before = TaskIds();
    const int Frames = Seconds + 1;
    std::thread Thread([&] {
        Sender.SendFrame(); // the change
        Sender.RunPeriodic(std::chrono::milliseconds(1000), Frames);
    });
    const auto New = NewTasks(Before);
    const int Id = New.empty() ? 0 : New.front();
    const TTaskStat First = ReadTaskStat(Id);
    TClock::time_point Start, End;
    const auto Packets = Collect(Receiver, Seconds, Start, End);
    Idle.Thread = ReadTaskStat(Id) - First;
    Idle.Seconds = Seconds;
    Sender.Quit();
    Thread.join();
    Gaps(Packets, Start, End, Idle);
    Idle.Load = LoadAverage();
    return Idle;
}

TIdle Program(int Seconds) {
    TIdle Idle;
    TLoopbackRig Rig;
    if (!Rig.Open(1))
        return Idle;
    const int Id = Rig.SendThread;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const TTaskStat First = ReadTaskStat(Id);
    TDMXArray Levels{};
    Levels[1] = 255;
    Rig.Engine->SetLevels(Levels);
    TClock::time_point Start, End;
    const auto Packets = Collect(Rig.Receiver, Seconds, Start, End);
    Idle.Thread = ReadTaskStat(Id) - First;
    Idle.Seconds = Seconds;
    Gaps(Packets, Start, End, Idle);
    Idle.Load = LoadAverage();
    return Idle;
}

void Print(const char* What, const TIdle& I, const TIdle* F) {
    const double Wakes = double(I.Thread.Sleeps) / I.Seconds;
    const double Cpu = 100.0 * I.Thread.CpuMs / (1e3 * I.Seconds);
    std::printf("  %-8s %zu frames, largest gap %.0f ms, %.2f wake-ups/s, CPU %.4f %% of a core",
                What, I.Frames, I.LargestGapMs, Wakes, Cpu);
    if (F)
        std::printf("; vs floor: wake-ups %s, CPU %s",
                    Ratio(Wakes, double(F->Thread.Sleeps) / F->Seconds).c_str(),
                    Ratio(Cpu, 100.0 * F->Thread.CpuMs / (1e3 * F->Seconds)).c_str());
    std::printf("   (load %.2f)\n", I.Load);
}

} // namespace

int main(int argc, char** argv) {
    if (!BenchNetworkIsolated())
        return 2;
    const int Seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 2, 600) : 10;
    std::printf("idle output over %d s after one change, frame repeat off, 1 universe:\n", Seconds);
    const TIdle F = Floor(Seconds);
    const TIdle P = Program(Seconds);
    Print("floor", F, nullptr);
    Print("program", P, &F);
    return 0;
}
