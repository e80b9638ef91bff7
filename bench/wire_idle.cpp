// CPU time of the idle transmission thread (polling, no frame requested),
// as a share of one core. Prints figures only; sends nothing.

#include "acn/SACNSender.h"
#include "output/OutputState.h"
#include "output/SendFrame.h"
#include "output/UDPClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {
double ProcessCpuSeconds() {
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}
} // namespace

int main(int argc, char** argv) {
    const int Seconds = argc > 1 ? std::max(1, std::min(std::atoi(argv[1]), 600)) : 10;
    FrameRequested = false;
    TSACNSender Sender;
    TUDPClient Client; // never opened: nothing is sent
    TSendFrame Thread(Sender, Client, [](uint8_t, const std::string&) {});

    // Let the thread settle, then measure while this thread only sleeps.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double CpuBefore = ProcessCpuSeconds();
    const auto WallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(Seconds));
    const double Cpu = ProcessCpuSeconds() - CpuBefore;
    const double Wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - WallBefore).count();
    Thread.StopAndWait();

    std::printf("idle transmission thread over %.1f s: %.3f s CPU = %.2f %% of one core\n", Wall,
                Cpu, 100.0 * Cpu / Wall);
    return 0;
}
