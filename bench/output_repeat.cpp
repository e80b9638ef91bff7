// The period of frame repeat: the repeat timer sets the frame request, the
// transmission thread sends, a loopback receiver takes the time of each
// arrival. For each delay it prints the mean and the p99 of |period - delay|,
// both at the receiver and at the timer's own ticks. Prints figures only.
// Sends to 127.0.0.1: run inside scripts/isolated-net.

#include "acn/SACNSender.h"
#include "output/OutputState.h"
#include "output/SendFrame.h"
#include "output/UDPClient.h"
#include "platform/ThreadTimer.h"

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

using TClock = std::chrono::steady_clock;

namespace {

struct TStats {
    double MeanSigned = 0; // mean of period - delay: the drift
    double MeanAbs = 0;
    double P99Abs = 0;
    double MaxAbs = 0;
};

// Errors of the periods between consecutive times, in ms.
TStats PeriodErrors(const std::vector<TClock::time_point>& Times, int DelayMs) {
    std::vector<double> Abs;
    double Sum = 0;
    for (std::size_t i = 1; i < Times.size(); ++i) {
        const double Period =
            std::chrono::duration<double, std::milli>(Times[i] - Times[i - 1]).count();
        Sum += Period - DelayMs;
        Abs.push_back(std::fabs(Period - DelayMs));
    }
    TStats Stats;
    if (Abs.empty())
        return Stats;
    Stats.MeanSigned = Sum / double(Abs.size());
    for (double a : Abs)
        Stats.MeanAbs += a;
    Stats.MeanAbs /= double(Abs.size());
    std::sort(Abs.begin(), Abs.end());
    Stats.P99Abs = Percentile(Abs, 0.99);
    Stats.MaxAbs = Abs.back();
    return Stats;
}

void Print(const char* What, int DelayMs, std::size_t Periods, const TStats& S) {
    std::printf("%-8s delay %4d ms, %zu periods: mean error %+.3f ms, mean |error| %.3f ms, "
                "p99 |error| %.3f ms, max |error| %.3f ms\n",
                What, DelayMs, Periods, S.MeanSigned, S.MeanAbs, S.P99Abs, S.MaxAbs);
}

} // namespace

int main(int argc, char** argv) {
    if (!BenchNetworkIsolated())
        return 2;
    const int Frames = argc > 1 ? std::clamp(std::atoi(argv[1]), 10, 100000) : 250;

    TLoopbackRig Rig;
    if (!Rig.Open(1))
        return 1;
    TSacnReceiver& Receiver = Rig.Receiver;

    TSACNSender Sender;
    TSendFrame Thread(Sender, Rig.Client, [](uint8_t, const std::string&) {});

    std::mutex TicksMutex;
    std::vector<TClock::time_point> Ticks;
    TThreadTimer Timer([&] {
        {
            std::lock_guard<std::mutex> Guard(TicksMutex);
            Ticks.push_back(TClock::now());
        }
        FrameRequested = true;
    });

    for (const int DelayMs : {30, 100}) {
        {
            std::lock_guard<std::mutex> Guard(TicksMutex);
            Ticks.clear();
            Ticks.reserve(std::size_t(Frames) + 8);
        }
        Receiver.Drain(0);
        Timer.SetInterval(DelayMs);
        Timer.Start();
        const auto Packets = Receiver.Receive(std::size_t(Frames) + 1, (Frames + 20) * DelayMs);
        Timer.Stop();

        std::vector<TClock::time_point> Arrivals;
        for (const auto& Packet : Packets)
            Arrivals.push_back(Packet.Arrival);
        std::vector<TClock::time_point> TickTimes;
        {
            std::lock_guard<std::mutex> Guard(TicksMutex);
            TickTimes.assign(Ticks.begin(),
                             Ticks.begin() + std::min(Ticks.size(), Arrivals.size()));
        }
        if (Arrivals.size() < std::size_t(Frames) + 1)
            std::printf("only %zu of %d frames arrived\n", Arrivals.size(), Frames + 1);
        if (Arrivals.size() < 2)
            continue;
        Print("received", DelayMs, Arrivals.size() - 1, PeriodErrors(Arrivals, DelayMs));
        Print("ticks", DelayMs, TickTimes.size() - 1, PeriodErrors(TickTimes, DelayMs));
    }
    return 0;
}
