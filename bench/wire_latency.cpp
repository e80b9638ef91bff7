// Latency from a frame request to the last datagram of a 12-universe frame
// received on loopback. Prints figures only. Sends to 127.0.0.1: run inside
// scripts/isolated-net.

#include "acn/SACNSender.h"
#include "output/OutputState.h"
#include "output/SendFrame.h"
#include "output/UDPClient.h"

#include "BenchSupport.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

int main(int argc, char** argv) {
    if (!BenchNetworkIsolated())
        return 2;
    const int Frames = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 100000) : 2000;

    TLoopbackRig Rig;
    if (!Rig.Open(12))
        return 1;
    TSacnReceiver& Receiver = Rig.Receiver;

    std::mutex Mutex;
    std::condition_variable Changed;
    int Notices = 0;
    TSACNSender Sender;
    TSendFrame Thread(Sender, Rig.Client, [&](uint8_t, const std::string&) {
        std::lock_guard<std::mutex> Guard(Mutex);
        ++Notices;
        Changed.notify_all();
    });

    // Requests land at a random moment of the poll interval.
    std::mt19937 Random(12345);
    std::uniform_int_distribution<int> Phase(0, 1000);
    std::vector<double> Latencies;
    Latencies.reserve(std::size_t(Frames));
    for (int Frame = 0; Frame < Frames; ++Frame) {
        std::this_thread::sleep_for(std::chrono::microseconds(Phase(Random)));
        const auto Requested = std::chrono::steady_clock::now();
        FrameRequested = true;
        const auto Packets = Receiver.Receive(12, 1000);
        if (Packets.size() != 12) {
            std::fprintf(stderr, "frame %d: %zu of 12 datagrams arrived\n", Frame, Packets.size());
            return 1;
        }
        Latencies.push_back(
            std::chrono::duration<double, std::micro>(Packets.back().Arrival - Requested).count());
        std::unique_lock<std::mutex> Lock(Mutex);
        if (!Changed.wait_for(Lock, std::chrono::seconds(1), [&] { return Notices > Frame; })) {
            std::fprintf(stderr, "frame %d: no notice\n", Frame);
            return 1;
        }
    }

    std::sort(Latencies.begin(), Latencies.end());
    const auto At = [&](double Q) { return Percentile(Latencies, Q); };
    double Sum = 0;
    for (double L : Latencies)
        Sum += L;
    std::printf("request to last datagram of a 12-universe frame, %d frames (unicast 127.0.0.1):\n",
                Frames);
    std::printf("  p50 %.0f us  p90 %.0f us  p99 %.0f us  max %.0f us  mean %.0f us\n", At(0.50),
                At(0.90), At(0.99), Latencies.back(), Sum / double(Latencies.size()));
    return 0;
}
