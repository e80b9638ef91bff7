// CPU time of the idle transmission thread (polling, no frame requested),
// as a share of one core. Prints figures only; sends nothing.

#include "acn/SACNSender.h"
#include "output/OutputState.h"
#include "output/SendFrame.h"
#include "output/UDPClient.h"

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
double ProcessCpuSeconds() {
    return ProcessCpuMs() / 1e3;
}

// CPU share of the process, in % of one core, over Seconds in which this
// thread only sleeps: what the other running thread costs.
double CpuShare(int Seconds) {
    // Let the other thread settle first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double CpuBefore = ProcessCpuSeconds();
    const auto WallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(Seconds));
    const double Cpu = ProcessCpuSeconds() - CpuBefore;
    const double Wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - WallBefore).count();
    return 100.0 * Cpu / Wall;
}

} // namespace

int main(int argc, char** argv) {
    const int Seconds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 600) : 10;
    FrameRequested = false;

    double Idle;
    {
        TSACNSender Sender;
        TUDPClient Client; // never opened: nothing is sent
        TSendFrame Thread(Sender, Client, [](uint8_t, const std::string&) {});
        Idle = CpuShare(Seconds);
    }
    // The floor for any 1 ms poll on this machine: a thread that only sleeps.
    double Floor;
    {
        std::jthread Sleeper([](std::stop_token Stop) {
            while (!Stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        Floor = CpuShare(Seconds);
    }
    std::printf("idle transmission thread over %d s: %.2f %% of one core "
                "(a bare 1 ms sleep loop: %.2f %%)\n",
                Seconds, Idle, Floor);
    return 0;
}
