#pragma once
// Frame repeat's timer. It keeps the deadlines of its ticks and the
// transmission thread sends a frame at each, so frame repeat costs no thread
// and no hand-over of its own. Every call is safe from any thread; a change
// calls the owner's Changed, outside the timer's lock, which wakes the
// transmission thread so that it reads the next deadline anew.
//
// The first tick comes one interval after a start; deadlines are absolute on
// the steady clock so the period does not drift. A tick taken later than the
// deadline after it is followed by one catch-up tick, halfway to the next
// deadline; deadlines missed beyond that are dropped, so a stall gives no
// burst, and a catch-up taken after the next deadline counts as that
// deadline's tick. A new interval keeps the phase: the next tick comes one
// new interval after the previous one (at once when that moment has passed).

#include "acn/ThreadSafety.h"

#include <chrono>
#include <functional>
#include <optional>

class TRepeatTimer {
public:
    using TClock = std::chrono::steady_clock;
    using TTime = TClock::time_point;

    TRepeatTimer(int IntervalMs, std::function<void()> Changed);

    // Starting a running timer changes nothing.
    void Start(TTime Now = TClock::now()) EXCLUDES(fMutex) { SetEnabled(true, Now); }
    void Stop() EXCLUDES(fMutex) { SetEnabled(false); }
    void SetEnabled(bool Value, TTime Now = TClock::now()) EXCLUDES(fMutex);
    bool Enabled() const EXCLUDES(fMutex);
    int Interval() const EXCLUDES(fMutex);
    // Below 1 ms counts as 1 ms. The same interval again changes nothing.
    void SetInterval(int Ms, TTime Now = TClock::now()) EXCLUDES(fMutex);

    // When the next tick is due; none while stopped.
    std::optional<TTime> NextTick() const EXCLUDES(fMutex);
    // Whether a tick is due at Now; taking it moves on to the next deadline.
    bool TakeTick(TTime Now) EXCLUDES(fMutex);

private:
    TTime DeadlineLocked() const REQUIRES(fMutex);

    // Called outside the lock; set once at construction.
    std::function<void()> fChanged;
    mutable TMutex fMutex;
    int fInterval GUARDED_BY(fMutex);
    bool fEnabled GUARDED_BY(fMutex) = false;
    // The previous deadline, or the moment of the start.
    TTime fBase GUARDED_BY(fMutex);
    // When set, the one catch-up tick after a stall is due then.
    std::optional<TTime> fCatchUp GUARDED_BY(fMutex);
};
