#include "output/RepeatTimer.h"

#include <algorithm>

TRepeatTimer::TRepeatTimer(int IntervalMs, std::function<void()> Changed)
    : fChanged(std::move(Changed)), fInterval(std::max(1, IntervalMs)) {}

void TRepeatTimer::SetEnabled(bool Value, TTime Now) {
    {
        TLock Lock(fMutex);
        if (fEnabled == Value)
            return;
        fEnabled = Value;
        fBase = Now;
        fCatchUp.reset();
    }
    if (fChanged)
        fChanged();
}

bool TRepeatTimer::Enabled() const {
    TLock Lock(fMutex);
    return fEnabled;
}

int TRepeatTimer::Interval() const {
    TLock Lock(fMutex);
    return fInterval;
}

void TRepeatTimer::SetInterval(int Ms, TTime Now) {
    {
        TLock Lock(fMutex);
        Ms = std::max(1, Ms);
        if (Ms == fInterval)
            return;
        fInterval = Ms;
        // A shorter interval whose next tick has passed ticks at once and
        // counts its phase from now: it is a change, not a stall to catch up on.
        const auto Period = std::chrono::milliseconds(fInterval);
        if (fBase + Period < Now)
            fBase = Now - Period;
        fCatchUp.reset();
    }
    if (fChanged)
        fChanged();
}

TRepeatTimer::TTime TRepeatTimer::DeadlineLocked() const {
    return fCatchUp ? *fCatchUp : fBase + std::chrono::milliseconds(fInterval);
}

std::optional<TRepeatTimer::TTime> TRepeatTimer::NextTick() const {
    TLock Lock(fMutex);
    if (!fEnabled)
        return std::nullopt;
    return DeadlineLocked();
}

bool TRepeatTimer::TakeTick(TTime Now) {
    TLock Lock(fMutex);
    if (!fEnabled)
        return false;
    const auto Period = std::chrono::milliseconds(fInterval);
    if (fCatchUp) {
        if (Now < *fCatchUp)
            return false;
        fCatchUp.reset();
        // Taken so late that the next deadline passed too: that deadline's
        // tick stands for both, so no two ticks come straight after another.
        if (Now < fBase + Period)
            return true;
    }
    const TTime Deadline = fBase + Period;
    if (Now < Deadline)
        return false;
    // Ticks stay on their deadlines, so the mean period holds on a machine
    // that stalls now and then. When a stall let further deadlines pass, the
    // latest of them gets one catch-up tick, not a burst (the ones before it
    // are dropped). It comes halfway to the next deadline rather than straight
    // after this tick, where the two would merge into one frame.
    const auto Missed = (Now - Deadline) / Period;
    fBase = Deadline + Missed * Period;
    if (Missed > 0)
        fCatchUp = Now + (fBase + Period - Now) / 2;
    return true;
}
