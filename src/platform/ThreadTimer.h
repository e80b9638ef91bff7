#pragma once
// A periodic timer whose handler runs on a thread of its own. Start, Stop and
// SetInterval are safe from any thread, also from inside its own tick. The
// first tick comes one interval after a start; the interval is read anew
// before every wait; deadlines are absolute on a steady clock so the period
// does not drift. A tick late by more than a period is followed by one
// catch-up tick, halfway to the next deadline; deadlines missed beyond that
// are dropped. Stop (from another thread) and
// destruction wait for a tick in progress, so no tick runs after they return.

#include <functional>
#include <memory>
#include <thread>

class TThreadTimer {
public:
    explicit TThreadTimer(std::function<void()> OnTimer, int IntervalMs = 30);
    ~TThreadTimer();
    TThreadTimer(const TThreadTimer&) = delete;
    TThreadTimer& operator=(const TThreadTimer&) = delete;

    // Starting a running timer changes nothing. Inside a tick, Start and Stop
    // give way to a Start or Stop made by another thread during that tick.
    void Start();
    void Stop();
    bool Enabled() const;
    void SetEnabled(bool Value);
    int Interval() const;
    // Below 1 ms counts as 1 ms. A running timer keeps its phase: the next
    // tick comes one new interval after the previous one (at once when that
    // moment has passed).
    void SetInterval(int Ms);

private:
    struct TState;
    // Shared with the timer thread, so a timer destroyed from inside its own
    // tick lets the thread end without touching freed memory.
    std::shared_ptr<TState> fState;
    std::thread fThread;
};
