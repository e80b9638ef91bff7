// Building one packet through Data(), beside a plain copy of as many bytes.

#include "acn/SACNSender.h"

#include <benchmark/benchmark.h>

#include <cstring>

static void BuildThroughData(benchmark::State& State) {
    TSACNSender Sender;
    for (std::size_t i = 1; i < Sender.fLevels.size(); ++i)
        Sender.fLevels[i] = uint8_t(i);
    for (auto _ : State) {
        std::vector<uint8_t> Packet = Sender.Data();
        benchmark::DoNotOptimize(Packet.data());
    }
}
BENCHMARK(BuildThroughData);

static void CopyIntoNewVector(benchmark::State& State) {
    uint8_t Source[SACNPacketSize];
    std::memset(Source, 0x5A, sizeof(Source));
    for (auto _ : State) {
        benchmark::DoNotOptimize(Source);
        std::vector<uint8_t> Copy(Source, Source + sizeof(Source));
        benchmark::DoNotOptimize(Copy.data());
    }
}
BENCHMARK(CopyIntoNewVector);

static void CopyIntoBuffer(benchmark::State& State) {
    uint8_t Source[SACNPacketSize];
    uint8_t Target[SACNPacketSize];
    std::memset(Source, 0x5A, sizeof(Source));
    for (auto _ : State) {
        benchmark::DoNotOptimize(Source);
        std::memcpy(Target, Source, sizeof(Source));
        benchmark::DoNotOptimize(Target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopyIntoBuffer);

BENCHMARK_MAIN();
