#pragma once
// What the operator is shown of the frames that went out: rates, the spread
// of the intervals, the steadiness against the set delay and the text the
// timing window copies. Worked out from the engine's frame records at a
// moment given, so every rule is a plain function of its inputs.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Why a frame went out: a change of what goes out (or a request, a start, a
// universe that joined), a repeat (a frame repeat tick, or one of the three
// repeats after a change), or the keep-alive of a stream with nothing new.
enum class TFrameCause : uint8_t { Change, Repeat, KeepAlive };
// "change", "repeat", "keep-alive": the words of the CSV.
const char* CauseName(TFrameCause Cause);

// One frame that went out: the moment it was handed to the network, why,
// and how many of its datagrams were sent.
struct TFrameRecord {
    std::chrono::steady_clock::time_point At;
    TFrameCause Cause = TFrameCause::Change;
    uint32_t Datagrams = 0;
};
using TFrameLog = std::vector<TFrameRecord>;

// The spread of the intervals between frames, in milliseconds; all zero with
// fewer than two frames.
struct TFrameIntervals {
    std::size_t Count = 0;
    double Min = 0;
    double Mean = 0;
    double P99 = 0;
    double Max = 0;
};

// The intervals between the records (oldest first) taken at or after From.
TFrameIntervals IntervalSpread(const TFrameLog& Log, std::chrono::steady_clock::time_point From);

// The nearest-rank 99th percentile: the smallest value that 99 % of Values
// do not exceed; 0 for none. Values is sorted in place.
double P99(std::vector<double>& Values);

// The figures of the status bar.
struct TOutputFigures {
    double FramesPerSecond = 0;
    double DatagramsPerSecond = 0;
    // The p99 of |interval - set delay| in ms over DeviationWindow; none
    // without a set delay or without an interval.
    std::optional<double> P99Deviation;
};

inline constexpr std::chrono::seconds RateWindow{2};
inline constexpr std::chrono::seconds DeviationWindow{10};

// The rates are the frames of the last RateWindow divided by the time they
// span (first to last), which a receiver measures the same way; a single
// frame, or a silence since the last one longer than two of their mean
// intervals, counts over the whole window instead, so a stall shows at once.
// The deviation compares each interval between frames of the last
// DeviationWindow with SetDelayMs, leaving out those that began before
// DelaySince (the moment the delay was set: intervals under another delay,
// or before frame repeat, say nothing of its steadiness).
TOutputFigures OutputFigures(const TFrameLog& Log, std::chrono::steady_clock::time_point Now,
                             std::optional<double> SetDelayMs,
                             std::chrono::steady_clock::time_point DelaySince = {});

inline constexpr std::chrono::seconds FrameLogWindow{30};

// The CSV the timing window copies: a header "time_s,interval_ms,cause,datagrams",
// then one row per record taken at or after Now - FrameLogWindow, oldest
// first. time_s counts from the first row's frame; interval_ms is the time
// since the frame before (empty on a first row with none before it).
std::string FrameLogCsv(const TFrameLog& Log, std::chrono::steady_clock::time_point Now);
