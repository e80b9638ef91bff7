// Building one packet through Data() and into a packet record (as the output
// engine's frame step does), beside a plain copy of as many bytes.

#include "acn/SACNSender.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Slot 0 stays zero from the value-initialisation; each later slot takes its index truncated to a
// byte, so slot 256 wraps back to 0.
TDMXArray RampLevels() {
    TDMXArray Levels{};
    for (std::size_t i = 1; i < Levels.size(); ++i)
        Levels[i] = uint8_t(i);
    return Levels;
}

} // namespace

static void BuildThroughData(benchmark::State& State) {
    const TSACNSender Sender;
    const TDMXArray Levels = RampLevels();
    uint8_t Sequence = 0;
    // Sequence is a uint8_t, so it wraps from 255 to 0; every iteration thus builds a packet with
    // a changing sequence byte.
    for (auto _ : State) {
        // Each iteration allocates a fresh vector, so the allocation is part of the time measured.
        std::vector<uint8_t> Packet = Sender.Data(1, Sequence++, Levels);
        benchmark::DoNotOptimize(Packet.data());
    }
}
BENCHMARK(BuildThroughData);

static void BuildIntoRecord(benchmark::State& State) {
    const TSACNSender Sender;
    const TDMXArray Levels = RampLevels();
    TSACNPacket Packet;
    uint8_t Sequence = 0;
    for (auto _ : State) {
        // The same record is overwritten in every iteration, so no allocation is measured;
        // ClobberMemory keeps the stores from being dropped.
        Packet = Sender.MakeSACNPacket(1, Sequence++, Levels);
        benchmark::DoNotOptimize(&Packet);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BuildIntoRecord);

static void CopyIntoNewVector(benchmark::State& State) {
    uint8_t Source[SACNPacketSize];
    std::memset(Source, 0x5A, sizeof(Source));
    for (auto _ : State) {
        // Marks Source as possibly changed, so the copy cannot be folded away as a constant.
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
