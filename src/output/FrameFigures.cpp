/*
 * Derives the operator's figures from a frame log kept oldest first. Each query binary-searches
 * for the first record at or after a cut-off, then walks to the log's end. IntervalSpread and
 * OutputFigures turn consecutive records into millisecond gaps and pass them to P99, which sorts
 * them in place. FrameLogCsv formats the same records as rows. No state is kept between calls.
 */
#include "output/FrameFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

// The binary search holds only because the log is ordered by At, oldest first. It returns
// Log.end() when every record is older than From.
TFrameLog::const_iterator FirstAtOrAfter(const TFrameLog& Log, TClock::time_point From) {
    return std::partition_point(Log.begin(), Log.end(),
                                [From](const TFrameRecord& R) { return R.At < From; });
}

} // namespace

const char* CauseName(TFrameCause Cause) {
    switch (Cause) {
    case TFrameCause::Change:
        return "change";
    case TFrameCause::Repeat:
        return "repeat";
    case TFrameCause::KeepAlive:
        return "keep-alive";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

double P99(std::vector<double>& Values) {
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    // Nearest rank: 100 values give rank 99, so index 98; 10 values give ceil(9.9) = 10, so the
    // largest. The max keeps the index from going below zero.
    const auto Rank = std::size_t(std::ceil(0.99 * double(Values.size())));
    return Values[std::max<std::size_t>(Rank, 1) - 1];
}

TFrameIntervals IntervalSpread(const TFrameLog& Log, TClock::time_point From) {
    TFrameIntervals Result;
    std::vector<double> Gaps;
    for (auto It = FirstAtOrAfter(Log, From); It != Log.end() && std::next(It) != Log.end(); ++It)
        Gaps.push_back(Ms(std::next(It)->At - It->At));
    if (Gaps.empty())
        return Result;
    Result.Count = Gaps.size();
    double Sum = 0;
    for (double G : Gaps)
        Sum += G;
    Result.Mean = Sum / double(Gaps.size());
    Result.P99 = P99(Gaps);
    // Read after P99 has sorted Gaps, so front and back are the smallest and the largest gap.
    Result.Min = Gaps.front();
    Result.Max = Gaps.back();
    return Result;
}

TOutputFigures OutputFigures(const TFrameLog& Log, TClock::time_point Now,
                             std::optional<double> SetDelayMs, TClock::time_point DelaySince) {
    TOutputFigures Result;
    const auto First = FirstAtOrAfter(Log, Now - RateWindow);
    const auto Frames = std::distance(First, Log.end());
    if (Frames > 0) {
        const TFrameRecord& Last = Log.back();
        const auto Intervals = Frames - 1;
        const double Span = Ms(Last.At - First->At);
        uint64_t Datagrams = 0;
        for (auto It = First; It != Log.end(); ++It)
            Datagrams += It->Datagrams;
        // Example: 5 frames spanning 100 ms are 25 ms apart on average. A silence of more than 50
        // ms since the last counts as a stall and gives 5 frames / 2 s = 2.5 per second, instead
        // of 4 / 0.1 s = 40.
        const bool Stalled =
            Intervals == 0 || Span <= 0 || Ms(Now - Last.At) > 2 * Span / double(Intervals);
        if (Stalled) {
            const double Window = Ms(RateWindow);
            Result.FramesPerSecond = 1000.0 * double(Frames) / Window;
            Result.DatagramsPerSecond = 1000.0 * double(Datagrams) / Window;
        } else {
            // Each interval ends in a frame: the first frame's datagrams
            // went out before the span began.
            Result.FramesPerSecond = 1000.0 * double(Intervals) / Span;
            Result.DatagramsPerSecond = 1000.0 * double(Datagrams - First->Datagrams) / Span;
        }
    }
    if (SetDelayMs) {
        std::vector<double> Deviations;
        // With the default DelaySince, the window's start wins the max. Each deviation is |gap -
        // set delay|: a 27 ms gap against 25 ms gives 2.
        for (auto It = FirstAtOrAfter(Log, std::max(Now - DeviationWindow, DelaySince));
             It != Log.end() && std::next(It) != Log.end(); ++It)
            Deviations.push_back(std::abs(Ms(std::next(It)->At - It->At) - *SetDelayMs));
        if (!Deviations.empty())
            Result.P99Deviation = P99(Deviations);
    }
    return Result;
}

std::string FrameLogCsv(const TFrameLog& Log, TClock::time_point Now) {
    std::string Text = "time_s,interval_ms,cause,datagrams\n";
    const auto First = FirstAtOrAfter(Log, Now - FrameLogWindow);
    char Row[96];
    for (auto It = First; It != Log.end(); ++It) {
        const double Time = std::chrono::duration<double>(It->At - First->At).count();
        // Only the log's very first record has no interval. A first row with an older record
        // before it still gets the gap to that record, which lies outside the window.
        if (It == Log.begin())
            std::snprintf(Row, sizeof(Row), "%.6f,,%s,%u\n", Time, CauseName(It->Cause),
                          unsigned(It->Datagrams));
        else
            std::snprintf(Row, sizeof(Row), "%.6f,%.3f,%s,%u\n", Time,
                          Ms(It->At - std::prev(It)->At), CauseName(It->Cause),
                          unsigned(It->Datagrams));
        Text += Row;
    }
    return Text;
}
