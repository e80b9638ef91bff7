#pragma once
// What the benchmarks share: the isolation check, percentiles, CPU clocks and
// a UDP client aimed at a loopback receiver. Header-only; the loopback rig
// needs lumora_output where it is used.

#include "Isolation.h"
#include "SacnReceiver.h"
#include "output/OutputState.h"
#include "output/UDPClient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

// False, with a word on stderr, outside scripts/isolated-net.
inline bool BenchNetworkIsolated() {
    if (NetworkIsIsolated())
        return true;
    std::fprintf(stderr, "run inside scripts/isolated-net: this program sends packets\n");
    return false;
}

// The nearest-rank Q-quantile (0 < Q <= 1) of Sorted, ascending and not empty:
// the smallest value with at least Q of the values at or below it.
inline double Percentile(const std::vector<double>& Sorted, double Q) {
    // The small allowance keeps Q * size from rounding up past a whole rank.
    const double Rank = std::ceil(Q * double(Sorted.size()) - 1e-9);
    const std::size_t Index = Rank < 1 ? 0 : std::size_t(Rank) - 1;
    return Sorted[std::min(Sorted.size() - 1, Index)];
}

// The median of Values (by nearest rank), 0 for none.
inline double Median(std::vector<double> Values) {
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    return Percentile(Values, 0.5);
}

inline double CpuClockMs(clockid_t Clock) {
    timespec Now{};
    clock_gettime(Clock, &Now);
    return double(Now.tv_sec) * 1e3 + double(Now.tv_nsec) / 1e6;
}
// CPU time of the calling thread, and of the whole process, in ms.
inline double ThreadCpuMs() {
    return CpuClockMs(CLOCK_THREAD_CPUTIME_ID);
}
inline double ProcessCpuMs() {
    return CpuClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

// A loopback receiver and a UDP client aimed at it on 127.0.0.1.
struct TLoopbackRig {
    TSacnReceiver Receiver;
    TUDPClient Client;

    // Opens both sockets and sets the output to unicast universes
    // 1..Universes; false, with a word on stderr, when a socket failed.
    bool Open(int Universes) {
        Client.SetHost("127.0.0.1");
        Client.SetPort(Receiver.Port());
        if (Receiver.Port() == 0 || !Client.SetActive(true)) {
            std::fprintf(stderr, "cannot open the sockets\n");
            return false;
        }
        StartUniverse = 1;
        EndUniverse = Universes;
        UseMulticast = false;
        return true;
    }
};
