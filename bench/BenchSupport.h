#pragma once
// What the benchmarks share: the isolation check, percentiles, CPU clocks and
// an output engine aimed at a loopback receiver. Header-only; the loopback rig
// needs lumora_output where it is used.

#include "Isolation.h"
#include "SacnReceiver.h"
#include "output/OutputEngine.h"
#include "output/UDPClient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <set>
#include <string>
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

// The machine's 1-minute load average, as /proc/loadavg shows it (-1 when
// unreadable); printed beside each figure, since a loaded machine moves them.
inline double LoadAverage() {
    std::ifstream File("/proc/loadavg");
    double Load = -1;
    File >> Load;
    return Load;
}

// The thread ids of this process.
inline std::set<int> TaskIds() {
    std::set<int> Ids;
    if (DIR* Dir = opendir("/proc/self/task")) {
        while (const dirent* Entry = readdir(Dir))
            if (Entry->d_name[0] != '.')
                Ids.insert(std::atoi(Entry->d_name));
        closedir(Dir);
    }
    return Ids;
}

// The ids of threads started since Before was taken.
inline std::vector<int> NewTasks(const std::set<int>& Before) {
    std::vector<int> New;
    for (int Id : TaskIds())
        if (!Before.count(Id))
            New.push_back(Id);
    return New;
}

// What the scheduler counted for one thread of this process: CPU time and how
// often it went to sleep of its own accord (each sleep is one wake-up later).
struct TTaskStat {
    double CpuMs = 0;
    long long Sleeps = 0;
};

inline TTaskStat ReadTaskStat(int Id) {
    TTaskStat Stat;
    const std::string Dir = "/proc/self/task/" + std::to_string(Id) + "/";
    {
        std::ifstream File(Dir + "schedstat");
        double RunNs = 0;
        if (File >> RunNs)
            Stat.CpuMs = RunNs / 1e6;
    }
    std::ifstream File(Dir + "status");
    for (std::string Line; std::getline(File, Line);)
        if (Line.rfind("voluntary_ctxt_switches:", 0) == 0)
            Stat.Sleeps = std::atoll(Line.c_str() + Line.find(':') + 1);
    return Stat;
}

inline TTaskStat operator-(const TTaskStat& A, const TTaskStat& B) {
    return {A.CpuMs - B.CpuMs, A.Sleeps - B.Sleeps};
}

// "x / floor" text of a figure against the floor's, "-" when the floor is 0.
inline std::string Ratio(double Value, double Floor) {
    if (Floor <= 0)
        return "-";
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%.2fx", Value / Floor);
    return Text;
}

// A loopback receiver and an output engine aimed at it on 127.0.0.1.
struct TLoopbackRig {
    TSacnReceiver Receiver;
    std::unique_ptr<TOutputEngine> Engine;
    // The engine's transmission thread, for ReadTaskStat (0 when not found).
    int SendThread = 0;

    // Starts the engine (through Client when given) and aims it at the
    // receiver's port, universes 1..Universes, by unicast to 127.0.0.1 or
    // with Multicast each universe to its group (the receiver joins none of
    // them itself); nothing goes out before the first request. False, with a
    // word on stderr, when a socket failed.
    bool Open(int Universes, bool Multicast = false, std::unique_ptr<TUDPClient> Client = nullptr) {
        if (Receiver.Port() == 0) {
            std::fprintf(stderr, "cannot open the receiver\n");
            return false;
        }
        const auto Before = TaskIds();
        Engine = std::make_unique<TOutputEngine>(true, std::move(Client));
        const auto New = NewTasks(Before);
        SendThread = New.empty() ? 0 : New.front();
        TDestination To;
        To.Multicast = Multicast;
        To.Host = Multicast ? "" : "127.0.0.1";
        To.Port = Receiver.Port();
        const auto Opened = Engine->SetDestination(To);
        if (Opened && !Opened->empty()) {
            std::fprintf(stderr, "cannot open the sockets: %s\n", Opened->c_str());
            return false;
        }
        Engine->SetUniverses(1, Universes);
        return true;
    }
};
